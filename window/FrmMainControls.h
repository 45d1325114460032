#pragma once
// The controls of the main window frmMain, by which the layout and the commands reach them: the index of
// each control in its design, and its kind.

#include "base/ControlId.h"
#include "platform/Form.h"

namespace fennelpad {

using Button = ControlId<platform::CommandButton>;

inline constexpr ControlId<platform::TextBox> Text1{0};
inline constexpr Button Command7{1};
inline constexpr Button Command6{2};
inline constexpr Button Command5{3};
inline constexpr Button Command4{4};
inline constexpr Button Command3{5};
inline constexpr Button Command2{6};
inline constexpr Button Command1{7};
inline constexpr ControlId<platform::Timer> Timer1{8};
// One tick after a pause in typing: the recovery copy is written.
inline constexpr ControlId<platform::Timer> RecoveryTimer{9};
inline constexpr int kFrmMainControlCount = 10;

}  // namespace fennelpad
