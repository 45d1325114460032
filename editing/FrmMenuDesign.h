#pragma once
// The hidden window frmMenu, whose only use is to own the edit popup menu mnuMenu.

#include "platform/FormDesign.h"

namespace fennelpad {

enum FrmMenuMenu : int { mnuMenu };
enum MnuMenuItem : int { mnuCut, mnuCopy, mnuPaste, mnuDelete, mnuAll };

const platform::FormDesign& frmMenuDesign();

}  // namespace fennelpad
