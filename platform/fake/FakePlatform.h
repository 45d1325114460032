#pragma once
// The fake platform: in-process, no display, deterministic. The test scripts every answer (message
// boxes, file dialogs, clipboard, the Windows calls, clock readings, the events that arrive during a
// yield) and every port call is recorded in one call log. Forms keep the runtime contract of
// platform/Form.h. The FakePlatform must outlive every form it created.

#include "platform/Platform.h"
#include "platform/fake/CallLog.h"
#include "platform/fake/FakeClipboard.h"
#include "platform/fake/FakeEventLoop.h"
#include "platform/fake/FakeFileDialogs.h"
#include "platform/fake/FakeFileSystem.h"
#include "platform/fake/FakeForm.h"
#include "platform/fake/FakeMessageBoxes.h"
#include "platform/fake/FakeShell.h"

#include <cstdint>
#include <deque>
#include <utility>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fennelpad::fake {

class FakePlatform : public platform::Platform {
public:
    FakePlatform();
    ~FakePlatform() override;
    FakePlatform(const FakePlatform&) = delete;
    FakePlatform& operator=(const FakePlatform&) = delete;

    std::unique_ptr<platform::Form> createForm(const platform::FormDesign& design,
                                               platform::FormEvents& events) override;
    platform::MsgBoxAnswer msgBox(const std::u16string& prompt, platform::MsgBoxStyle style,
                                  const std::u16string& title, platform::BoxLayer layer) override;
    std::optional<std::u16string> showOpen(const platform::FileDialogRequest& request) override;
    std::optional<std::u16string> showSave(const platform::FileDialogRequest& request) override;
    std::u16string clipboardText() override { return clipboard_.text(); }
    void clipboardClear() override { clipboard_.clear(); }
    void clipboardSetText(const std::u16string& text) override { clipboard_.setText(text); }
    std::int32_t shellNotifyIcon(platform::NotifyMessage message, const platform::TrayIconRequest& request) override;
    std::intptr_t shellExecute(std::uint32_t owner, const std::u16string& verb, const std::u16string& file,
                               platform::ShowCommand showCommand) override;
    std::int32_t setWindowPos(std::uint32_t hWnd, platform::InsertAfter insertAfter, int x, int y, int cx,
                              int cy) override;
    bool previousInstance() override;
    bool handToPreviousInstance(const std::u16string& path) override;
    std::u16string appPath() override;
    std::u16string userConfigFolder() override;
    std::u16string userDataFolder() override;
    std::u16string userStateFolder() override;
    bool trayHostPresent() override;
    bool userTouchedWindow(std::uint32_t hWnd) override;
    void beep() override;
    void setBusyCursor(bool busy) override;
    void endProgram() override;
    float screenWidth() override;
    float screenHeight() override;
    float workAreaWidth() override;
    float workAreaHeight() override;
    float twipsPerPixelX() override;
    float twipsPerPixelY() override;
    void doEvents() override { loop_.yield(); }
    void doEventsWaiting(int maxMilliseconds) override { loop_.yieldWaiting(maxMilliseconds); }
    std::uint64_t memoryAvailable() override;
    std::uint64_t textMemoryCost(std::uint64_t units, std::uint64_t lineBreaks) override;
    FakeFileSystem& fileSystem() override { return files_; }
    std::string toAnsi(std::u16string_view text) override;
    std::optional<std::string> toAnsiExact(std::u16string_view text) override;
    std::u16string fromAnsi(std::string_view bytes) override;
    platform::LocalTime now() override;

    // The parts a test scripts and inspects.
    CallLog& log() { return log_; }
    const CallLog& log() const { return log_; }
    FakeEventLoop& loop() { return loop_; }
    const FakeEventLoop& loop() const { return loop_; }
    FakeMessageBoxes& msgBoxes() { return msgBoxes_; }
    const FakeMessageBoxes& msgBoxes() const { return msgBoxes_; }
    FakeFileDialogs& fileDialogs() { return fileDialogs_; }
    const FakeFileDialogs& fileDialogs() const { return fileDialogs_; }
    FakeClipboard& clipboard() { return clipboard_; }
    const FakeClipboard& clipboard() const { return clipboard_; }
    FakeShell& shell() { return shell_; }
    const FakeShell& shell() const { return shell_; }
    const FakeFileSystem& files() const { return files_; }

    // Forms. form(name) is the newest existing form made from the design of that name.
    FakeForm& form(std::string_view name);
    bool hasForm(std::string_view name) const;
    int formsCreated(std::string_view name) const;
    FakeForm* formWithHandle(std::uint32_t hWnd);
    static FakeForm& of(platform::Form& form);
    // The frame of the forms created from now on.
    void setFrame(const Frame& frame) { frame_ = frame; }
    // The user presses the tray icon: its window's form gets Form_TrayIcon with the message.
    bool userPressesTrayIcon(platform::MouseMessage message = platform::MouseMessage::LeftDown);
    // The desktop session ends: every loaded form closes with mode 2, in the order they were created,
    // until one cancels. True when none cancelled.
    bool endSession();

    // Application and screen.
    void setPreviousInstance(bool running) { previousInstance_ = running; }
    // Whether the instance that runs takes a handed file; the paths handed so far.
    void setPreviousInstanceTakesFiles(bool takes) { previousInstanceTakes_ = takes; }
    const std::vector<std::u16string>& handedFiles() const { return handedFiles_; }
    void setAppPath(std::u16string path);
    // The user's own folders; empty (none) unless a test sets them.
    void setUserFolders(std::u16string config, std::u16string data, std::u16string state = {}) {
        userConfigFolder_ = std::move(config);
        userDataFolder_ = std::move(data);
        userStateFolder_ = std::move(state);
    }
    // Whether the desktop has a notification area; it has one unless a test says otherwise. Setting it
    // tells no window.
    void setTrayHost(bool present) {
        trayHost_ = present;
        shell_.setHost(present);
    }
    // The desktop: a notification area appears, or goes away with the icon shown in it, and the start-up
    // forms hear of it (Form_TrayHostChanged). Nothing is raised when that changes nothing.
    void trayHostAppears() { trayHostChanges(true); }
    void trayHostGoes() { trayHostChanges(false); }
    void failAppPath(std::string message = "the program's folder cannot be found");
    int beeps() const { return beeps_; }
    // How many setBusyCursor(true) are not yet set back.
    int busyCursorDepth() const { return busyCursorDepth_; }
    int endProgramCalls() const { return endProgramCalls_; }
    // endProgram ran, or the start-up form was unloaded.
    bool programEnded() const { return loop_.stopped(); }
    // The work area follows the screen size unless a test sets it.
    void setScreenSize(float widthTwips, float heightTwips);
    void setWorkArea(float widthTwips, float heightTwips);
    void setMemoryAvailable(std::uint64_t bytes) { memoryAvailable_ = bytes; }
    // What a text costs: 12 bytes a unit and 600 a line unless a test says otherwise.
    void setTextMemoryCost(std::uint64_t perUnit, std::uint64_t perLine) {
        costPerUnit_ = perUnit;
        costPerLine_ = perLine;
    }
    void setTwipsPerPixel(float x, float y);
    float twipsPerPixelXValue() const { return twipsPerPixelX_; }
    float twipsPerPixelYValue() const { return twipsPerPixelY_; }

    // The event loop, for short.
    void advance(std::int64_t milliseconds) { loop_.advance(milliseconds); }
    void post(std::function<void()> event) { loop_.post(std::move(event)); }
    void atYield(int number, std::function<void()> event) { loop_.atYield(number, std::move(event)); }
    void runIdle() { loop_.runIdle(); }
    void idleFor(std::int64_t milliseconds) { loop_.idleFor(milliseconds); }
    int yields() const { return loop_.yields(); }

    // The clock: each now() takes the next reading; the last one repeats when they run out.
    void pushTime(const platform::LocalTime& reading) { times_.push_back(reading); }
    int nowReadings() const { return nowReadings_; }

    // For FakeForm.
    int addForm(FakeForm& form);
    void removeForm(int serial);

private:
    void trayHostChanges(bool present);

    CallLog log_;
    FakeEventLoop loop_;
    FakeMessageBoxes msgBoxes_;
    FakeFileDialogs fileDialogs_;
    FakeClipboard clipboard_;
    FakeShell shell_;
    FakeFileSystem files_;

    std::map<int, FakeForm*> forms_;  // by serial, which is the order of creation
    int nextSerial_ = 1;
    std::map<std::string, int, std::less<>> created_;
    Frame frame_;

    bool previousInstance_ = false;
    bool previousInstanceTakes_ = true;
    std::vector<std::u16string> handedFiles_;
    std::u16string appPath_;
    std::optional<std::string> appPathFailure_;
    std::u16string userConfigFolder_;
    std::u16string userDataFolder_;
    std::u16string userStateFolder_;
    bool trayHost_ = true;
    int beeps_ = 0;
    int busyCursorDepth_ = 0;
    int endProgramCalls_ = 0;
    float screenWidth_ = 19200;
    float screenHeight_ = 10800;
    std::optional<std::pair<float, float>> workArea_;
    std::uint64_t memoryAvailable_ = std::uint64_t{16} << 30;
    std::uint64_t costPerUnit_ = 12;
    std::uint64_t costPerLine_ = 600;
    float twipsPerPixelX_ = 15;
    float twipsPerPixelY_ = 15;

    std::deque<platform::LocalTime> times_;
    platform::LocalTime lastTime_{2024, 1, 1, 9, 0, 0};
    int nowReadings_ = 0;
};

}  // namespace fennelpad::fake
