#pragma once
// The port on Qt 6 Widgets. Construct it after the QApplication (preferably qt::Application) exists.

#include "platform/Platform.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/qt/HandOver.h"
#include "platform/qt/Registry.h"
#include "platform/qt/SessionEnd.h"
#include "platform/qt/TrayHostWatch.h"

#include <QSystemTrayIcon>
#include <QTranslator>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace fennelpad::qt {

class QtForm;
class X11Clipboard;

class QtPlatform final : public platform::Platform {
public:
    QtPlatform();
    ~QtPlatform() override;
    QtPlatform(const QtPlatform&) = delete;
    QtPlatform& operator=(const QtPlatform&) = delete;

    std::unique_ptr<platform::Form> createForm(const platform::FormDesign& design,
                                               platform::FormEvents& events) override;

    platform::MsgBoxAnswer msgBox(const std::u16string& prompt, platform::MsgBoxStyle style,
                                  const std::u16string& title, platform::BoxLayer layer) override;
    std::optional<std::u16string> showOpen(const platform::FileDialogRequest& request) override;
    std::optional<std::u16string> showSave(const platform::FileDialogRequest& request) override;

    std::u16string clipboardText() override;
    void clipboardClear() override;
    void clipboardSetText(const std::u16string& text) override;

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
    [[noreturn]] void endProgram() override;
    float screenWidth() override;
    float screenHeight() override;
    float workAreaWidth() override;
    float workAreaHeight() override;
    float twipsPerPixelX() override;
    float twipsPerPixelY() override;
    void doEvents() override;
    void doEventsWaiting(int maxMilliseconds) override;
    std::uint64_t memoryAvailable() override;
    std::uint64_t textMemoryCost(std::uint64_t units, std::uint64_t lineBreaks) override;

    platform::FileSystem& fileSystem() override { return files_; }
    std::string toAnsi(std::u16string_view text) override;
    std::optional<std::string> toAnsiExact(std::u16string_view text) override;
    std::u16string fromAnsi(std::string_view bytes) override;
    platform::LocalTime now() override;

    // For the tests: the form behind a handle, and a tray icon that is shown.
    QtForm* form(std::uint32_t hWnd) const { return registry_->window(hWnd); }
    QSystemTrayIcon* trayIcon(std::uint32_t hWnd, std::uint32_t id) const;
    // The picture every tray icon shows.
    static QIcon trayIconPicture();

    // The display has gone and the process is ending: from now on nothing waits for the window system
    // (yields return at once, the pointer stays, no box is shown), so the last save runs to its end.
    void displayGone() { displayGone_ = true; }

private:
    bool displayGone_ = false;
    HandOver handOver_;
    std::optional<std::u16string> showFileDialog(const platform::FileDialogRequest& request, bool save);
    SessionEnd::Closed closeStartupForm();
    void keepStartupFormData();
    void takeHandedFiles();
    QSystemTrayIcon* newTrayIcon(std::pair<std::uint32_t, std::uint32_t> key, bool callback);
    // Made at the first question about the tray, which comes before any tray icon.
    TrayHostWatch& trayHosts();
    void trayHostChanged(bool present);

    std::shared_ptr<Registry> registry_;
    posix::PosixFileSystem files_;
    std::unique_ptr<QTranslator> translator_;
    std::optional<bool> previousInstance_;
    std::map<std::pair<std::uint32_t, std::uint32_t>, QSystemTrayIcon*> trayIcons_;
    std::unique_ptr<TrayHostWatch> trayHosts_;
    std::unique_ptr<TouchWatch> touches_;
    std::unique_ptr<SessionEnd> sessionEnd_;
    std::unique_ptr<X11Clipboard> x11Clipboard_;
};

}  // namespace fennelpad::qt
