#pragma once
// The controls of the main window frmMain, by which the layout and the commands reach them.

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

}  // namespace fennelpad
