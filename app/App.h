#pragma once
// The running program: the platform it runs on, the shared state and its windows.

#include "app/AppState.h"
#include "app/FrmMain.h"
#include "documents/CommonDialog.h"
#include "editing/FrmMenu.h"
#include "notice/FrmOshirase.h"
#include "platform/Platform.h"

#include <string>

namespace fennelpad {

inline const std::u16string kAppTitle = u"fennelpad";

class App {
public:
    explicit App(platform::Platform& platform);

    // Creates the start-up window frmMain and runs its Load, which is the whole start-up.
    void start();

    // A message box with the application title as caption; returns the answer.
    int msgBox(const std::u16string& prompt, int style);

    platform::Platform& platform;
    platform::FileSystem& files;
    AppState state;
    FrmMain frmMain;
    CommonDialog commonDialog1;  // frmMain's file dialog object
    FrmMenu frmMenu;
    FrmOshirase frmOshirase;

    // Whether LoadSettings has run. A close before it would write the start values over the stored
    // settings, so such a close leaves the settings file alone.
    bool settingsRead = false;
};

}  // namespace fennelpad
