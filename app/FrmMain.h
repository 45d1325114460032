#pragma once
// The main window frmMain: its handlers, each named after the control and the event it answers.
// Start-up is in StartUp.cpp, the close handler in Shutdown.cpp, the rest in FrmMain.cpp.

#include "base/AppState.h"
#include "app/FrmMainDesign.h"
#include "base/Services.h"
#include "documents/CommonDialog.h"
#include "documents/QuickSave.h"
#include "documents/RecoveryCopy.h"
#include "platform/Form.h"
#include "window/Tray.h"

#include <memory>
#include <optional>
#include <string>

namespace fennelpad {

class FrmMenu;
class FrmOshirase;

class FrmMain : public platform::FormEvents {
public:
    // The handlers hand each command the port services, the controls and the parts of the shared state
    // it works on; the close also closes the other two windows.
    FrmMain(const Services& port, AppState& state, FrmMenu& frmMenu, FrmOshirase& frmOshirase);

    // Creates the window from its design and runs Form_Load; `file` is one named on the command line.
    void load(const std::optional<std::u16string>& file = std::nullopt);
    platform::Form& form() { return *form_; }
    bool loaded() const { return form_ && form_->loaded(); }
    template <class Kind>
    Kind& ctl(ControlId<Kind> id) {
        return ControlOf(*form_, id);
    }

    void Form_Load();
    void Form_QueryUnload(bool& cancel, platform::UnloadMode unloadMode) override;
    void Form_SessionSave() override;
    void Form_OpenFile(const std::u16string& path) override;
    void Form_TrayHostChanged(bool present) override;
    void Text1_Change();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();
    void Command7_Click();
    void Command7_MouseMove();
    void Form_Resize() override;
    void Form_MouseMove(int button, int shift, float x, float y) override;
    void Form_TrayIcon(platform::MouseMessage message) override;
    void Timer1_Timer();
    void RecoveryTimer_Timer();
    void Text1_KeyDown(int& keyCode, int shift);
    void Text1_MouseUp(int button);

    // The program is ending without its close (Qt ends the process when the display goes away): the
    // unsaved memo is kept as at a session end, its recovery copy first.
    void keepMemoAtAbruptEnd();

    // Dispatch from the platform's events to the handlers above.
    void Click(int control) override;
    void Change(int control) override;
    void MouseMove(int control, int button, int shift, float x, float y) override;
    void Timer(int control) override;
    void KeyDown(int control, int& keyCode, int shift) override;
    void MouseUp(int control, int button, int shift, float x, float y) override;

    // The notification-area record, filled once at start-up.
    platform::TrayRecord TrayIcon{};
    CommonDialog commonDialog1;  // the file dialog object of the save and open commands

private:
    void startUp();
    void closeDown();
    bool textIsUnsaved();
    bool quickSave(QuickSaveReport report);
    // The open's question before the memo's text is replaced; true when it may be.
    bool mayReplaceText();

    Services port_;
    AppState& state_;
    FrmMenu& frmMenu_;
    FrmOshirase& frmOshirase_;
    // Whether LoadSettings has run. A close before it would write the start values over the stored
    // settings, so such a close leaves the settings file alone.
    bool settingsRead_ = false;
    std::unique_ptr<platform::Form> form_;
    RecoveryCopy recovery_;
    std::optional<std::u16string> fileToOpen_;  // named on the command line, opened at the end of start-up
    TrayHostWait trayHostWait_;                 // a start-up without a notification area waits for one
};

}  // namespace fennelpad
