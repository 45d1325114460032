#pragma once
// The real Qt adapter with the modal parts answered by the benchmark: the file dialogs give a chosen
// path, message boxes give a chosen answer without a window. Everything else goes to the adapter.
// The adapter class is final, so this wraps it instead of deriving from it.

#include "platform/Platform.h"
#include "platform/qt/QtPlatform.h"

#include <optional>
#include <string>
#include <vector>

namespace fennelpad::bench {

class ScriptedPlatform final : public platform::Platform {
public:
    explicit ScriptedPlatform(qt::QtPlatform& inner, std::u16string appFolder);

    // What the benchmark scripts.
    std::u16string openPath;
    std::u16string savePath;
    int questionAnswer = platform::vbYes;
    // When set, every clock reading still asks the adapter (so its cost stays) but returns this.
    std::optional<platform::LocalTime> fixedTime;
    // The prompts of the message boxes answered so far (not kept while realMessageBoxes is set).
    std::vector<std::u16string> prompts;
    // When set, message boxes are the adapter's own windows; something else has to answer them.
    bool realMessageBoxes = false;
    // While set, the shell refuses to add the tray icon, as a notification area that is not ready does.
    bool trayRefuses = false;
    // The adds refused so far.
    int refusedAdds = 0;

    qt::QtPlatform& inner() { return inner_; }

    std::unique_ptr<platform::Form> createForm(const platform::FormDesign& design,
                                               platform::FormEvents& events) override;
    int msgBox(const std::u16string& prompt, int style, const std::u16string& title) override;
    std::optional<std::u16string> showOpen(const platform::FileDialogRequest& request) override;
    std::optional<std::u16string> showSave(const platform::FileDialogRequest& request) override;
    std::u16string clipboardText() override { return inner_.clipboardText(); }
    void clipboardClear() override { inner_.clipboardClear(); }
    void clipboardSetText(const std::u16string& text) override { inner_.clipboardSetText(text); }
    // The offscreen platform has no notification area; the icon counts as added so that start-up ends
    // in the tray at once instead of retrying for three minutes.
    std::int32_t shellNotifyIcon(std::uint32_t message, const platform::TrayRecord& record) override;
    std::intptr_t shellExecute(std::uint32_t owner, const std::u16string& verb, const std::u16string& file,
                               int showCommand) override {
        return inner_.shellExecute(owner, verb, file, showCommand);
    }
    std::int32_t setWindowPos(std::uint32_t hWnd, std::int32_t insertAfter, int x, int y, int cx, int cy,
                              std::uint32_t flags) override {
        return inner_.setWindowPos(hWnd, insertAfter, x, y, cx, cy, flags);
    }
    bool previousInstance() override { return inner_.previousInstance(); }
    std::u16string appPath() override { return appFolder_; }
    std::u16string userConfigFolder() override { return inner_.userConfigFolder(); }
    std::u16string userDataFolder() override { return inner_.userDataFolder(); }
    std::u16string userStateFolder() override { return inner_.userStateFolder(); }
    // The icon counts as added (above), so the desktop counts as having a notification area.
    bool trayHostPresent() override { return true; }
    bool userTouchedWindow(std::uint32_t hWnd) override { return inner_.userTouchedWindow(hWnd); }
    void beep() override { inner_.beep(); }
    void setBusyCursor(bool busy) override { inner_.setBusyCursor(busy); }
    void endProgram() override { inner_.endProgram(); }
    float screenWidth() override { return inner_.screenWidth(); }
    float screenHeight() override { return inner_.screenHeight(); }
    float workAreaWidth() override { return inner_.workAreaWidth(); }
    float workAreaHeight() override { return inner_.workAreaHeight(); }
    float twipsPerPixelX() override { return inner_.twipsPerPixelX(); }
    float twipsPerPixelY() override { return inner_.twipsPerPixelY(); }
    void doEvents() override { inner_.doEvents(); }
    void doEventsWaiting(int maxMilliseconds) override { inner_.doEventsWaiting(maxMilliseconds); }
    std::uint64_t memoryAvailable() override { return inner_.memoryAvailable(); }
    bool handToPreviousInstance(const std::u16string& path) override { return inner_.handToPreviousInstance(path); }
    std::uint64_t textMemoryCost(std::uint64_t units, std::uint64_t lineBreaks) override {
        return inner_.textMemoryCost(units, lineBreaks);
    }
    platform::FileSystem& fileSystem() override { return inner_.fileSystem(); }
    std::string toAnsi(std::u16string_view text) override { return inner_.toAnsi(text); }
    std::optional<std::string> toAnsiExact(std::u16string_view text) override { return inner_.toAnsiExact(text); }
    std::u16string fromAnsi(std::string_view bytes) override { return inner_.fromAnsi(bytes); }
    platform::LocalTime now() override;

private:
    qt::QtPlatform& inner_;
    std::u16string appFolder_;
};

}  // namespace fennelpad::bench
