#pragma once
// The running program: the shared state and the three windows, wired to the platform it runs on.
// What a driver uses (the program's main, the tests) is the start and the windows' handlers.

#include "app/AppState.h"
#include "app/FrmMain.h"
#include "editing/FrmMenu.h"
#include "notice/FrmOshirase.h"
#include "platform/Platform.h"

namespace fennelpad {

class App {
public:
    explicit App(platform::Platform& platform);

    // Creates the start-up window frmMain and runs its Load, which is the whole start-up.
    void start();

    AppState state;
    FrmMain frmMain;
    FrmMenu frmMenu;
    FrmOshirase frmOshirase;
};

}  // namespace fennelpad
