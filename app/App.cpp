#include "app/App.h"

namespace fennelpad {

// Each window keeps only what its handlers hand on; the three refer to one another, so some are named
// here before they are made.
App::App(platform::Platform& p)
    : frmMain(Services(p), state, frmMenu, frmOshirase),
      frmMenu(
          Services(p), [this]() -> platform::TextBox& { return frmMain.ctl(Text1); }, state.ClipText),
      frmOshirase(
          Services(p), [this](bool shown) { frmMain.form().setVisible(shown); }, state.NoticeState) {}

void App::start(const std::optional<std::u16string>& file) { frmMain.load(file); }

}  // namespace fennelpad
