#pragma once
// The running program: the shared state and the three windows, wired to the platform it runs on.
// What a driver uses (the program's main, the tests) is the start and the windows' handlers.

#include "base/AppState.h"
#include "app/FrmMain.h"
#include "editing/FrmMenu.h"
#include "notice/FrmOshirase.h"
#include "platform/Platform.h"

#include <optional>
#include <string>

namespace fennelpad {

class App {
public:
    explicit App(platform::Platform& platform);

    // Creates the start-up window frmMain and runs its Load, which is the whole start-up. A file named on
    // the command line is opened as the open command opens it, or handed to the instance that runs already.
    void start(const std::optional<std::u16string>& file = std::nullopt);

    AppState state;
    FrmMain frmMain;
    FrmMenu frmMenu;
    FrmOshirase frmOshirase;
};

}  // namespace fennelpad
