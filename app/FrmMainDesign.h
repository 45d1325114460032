#pragma once
// The design of the main window frmMain: captions, tooltips, positions and sizes in twips, fonts,
// enabled state and tab order.

#include "platform/FormDesign.h"

namespace fennelpad {

// Control ids of frmMain: the index of each control in its design.
enum FrmMainControl : int {
    Text1,
    Command7,
    Command6,
    Command5,
    Command4,
    Command3,
    Command2,
    Command1,
    Timer1,
    RecoveryTimer,  // one tick after a pause in typing: the recovery copy is written
};

const platform::FormDesign& frmMainDesign();

}  // namespace fennelpad
