#pragma once
// The right-click edit menu over the memo and the Ctrl+V check.

#include "base/Services.h"
#include "editing/FrmMenu.h"

#include <string>

namespace fennelpad {

constexpr int kKeyV = 86;  // the virtual-key code of V
constexpr int kKeyS = 83;  // the virtual-key code of S

inline const std::u16string kPasteFailed = u"貼り付けに失敗しました。";

// A mouse button released over Text1, under Busy: the clipboard's text is read into ClipText for every
// button, frmMenu's popup shown for the right one with its items enabled for Text1's selection.
void EditMenuMouseUp(const Services& port, FrmMenu& frmMenu, platform::TextBox& text1, bool& busy,
                     std::u16string& clipText, int button);

// A key pressed in the text box: Ctrl+V is swallowed while the clipboard holds no text, and refused with
// the paste's warning when its text would not fit in memory.
void CtrlVCheck(platform::Platform& platform, std::u16string& clipText, int& keyCode, int shift);

}  // namespace fennelpad
