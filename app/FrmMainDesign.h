#pragma once
// The design of the main window frmMain: captions, tooltips, positions and sizes in twips, fonts,
// enabled state and tab order.

#include "platform/FormDesign.h"
#include "window/FrmMainControls.h"

namespace fennelpad {

const platform::FormDesign& frmMainDesign();

}  // namespace fennelpad
