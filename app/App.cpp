#include "app/App.h"

namespace fennelpad {

App::App(platform::Platform& p)
    : platform(p), files(p.fileSystem()), frmMain(*this), frmMenu(*this), frmOshirase(*this) {}

void App::start() { frmMain.load(); }

int App::msgBox(const std::u16string& prompt, int style) { return platform.msgBox(prompt, style, kAppTitle); }

}  // namespace fennelpad
