/*
 * Relays each service of the port through one stored reference, with arguments, results and
 * exceptions passed on unchanged. The object keeps no state of its own, so any order of calls the
 * port asks for holds for the wrapped platform just the same. Control goes one way: a call the
 * wrapped platform makes on itself does not come back through a wrapper's override.
 */
#pragma once
// A platform that hands every call to another one: a wrapper derives from it and overrides only what it
// changes (the benchmark answers the modal parts itself and leaves the rest to the real adapter). A
// method added to the port is added here once, not in every wrapper.

#include "platform/Platform.h"

namespace fennelpad::platform {

// Every pure virtual of the port has an override here, which keeps the class concrete; a new one
// left out would make it abstract, and wrappers that don't implement it too.
class ForwardingPlatform : public Platform {
public:
    explicit ForwardingPlatform(Platform& inner) : inner_(inner) {}

    // The form comes straight from the inner platform and raises its events directly on `events`.
    // A wrapper that wants to see them must pass a FormEvents of its own.
    std::unique_ptr<Form> createForm(const FormDesign& design, FormEvents& events) override {
        return inner_.createForm(design, events);
    }
    MsgBoxAnswer msgBox(const std::u16string& prompt, MsgBoxStyle style, const std::u16string& title,
                        BoxLayer layer) override {
        return inner_.msgBox(prompt, style, title, layer);
    }
    std::optional<std::u16string> showOpen(const FileDialogRequest& request) override {
        return inner_.showOpen(request);
    }
    std::optional<std::u16string> showSave(const FileDialogRequest& request) override {
        return inner_.showSave(request);
    }
    std::u16string clipboardText() override { return inner_.clipboardText(); }
    void clipboardClear() override { inner_.clipboardClear(); }
    void clipboardSetText(const std::u16string& text) override { inner_.clipboardSetText(text); }
    bool trayHostPresent() override { return inner_.trayHostPresent(); }
    std::int32_t shellNotifyIcon(NotifyMessage message, const TrayIconRequest& request) override {
        return inner_.shellNotifyIcon(message, request);
    }
    // The handle must be one the inner platform knows, such as hWnd() of a form it created.
    bool userTouchedWindow(std::uint32_t hWnd) override { return inner_.userTouchedWindow(hWnd); }
    std::int32_t setWindowPos(std::uint32_t hWnd, InsertAfter insertAfter, int x, int y, int cx, int cy) override {
        return inner_.setWindowPos(hWnd, insertAfter, x, y, cx, cy);
    }
    std::intptr_t shellExecute(std::uint32_t owner, const std::u16string& verb, const std::u16string& file,
                               ShowCommand showCommand) override {
        return inner_.shellExecute(owner, verb, file, showCommand);
    }
    bool previousInstance() override { return inner_.previousInstance(); }
    bool handToPreviousInstance(const std::u16string& path) override { return inner_.handToPreviousInstance(path); }
    std::u16string appPath() override { return inner_.appPath(); }
    std::u16string userConfigFolder() override { return inner_.userConfigFolder(); }
    std::u16string userDataFolder() override { return inner_.userDataFolder(); }
    std::u16string userStateFolder() override { return inner_.userStateFolder(); }
    // The six screen values belong together: at 15 twips per pixel, 1920 pixels are 28800 twips,
    // so a wrapper that changes one should keep the others in step.
    float screenWidth() override { return inner_.screenWidth(); }
    float screenHeight() override { return inner_.screenHeight(); }
    float workAreaWidth() override { return inner_.workAreaWidth(); }
    float workAreaHeight() override { return inner_.workAreaHeight(); }
    float twipsPerPixelX() override { return inner_.twipsPerPixelX(); }
    float twipsPerPixelY() override { return inner_.twipsPerPixelY(); }
    // Handlers run inside this call, so they may call the wrapper again before it returns.
    void doEvents() override { inner_.doEvents(); }
    void doEventsWaiting(int maxMilliseconds) override { inner_.doEventsWaiting(maxMilliseconds); }
    void endProgram() override { inner_.endProgram(); }
    void beep() override { inner_.beep(); }
    // Calls nest, so an override that drops a true must drop its matching false.
    void setBusyCursor(bool busy) override { inner_.setBusyCursor(busy); }
    std::uint64_t memoryAvailable() override { return inner_.memoryAvailable(); }
    std::uint64_t textMemoryCost(std::uint64_t units, std::uint64_t lineBreaks) override {
        return inner_.textMemoryCost(units, lineBreaks);
    }
    std::string toAnsi(std::u16string_view text) override { return inner_.toAnsi(text); }
    std::optional<std::string> toAnsiExact(std::u16string_view text) override { return inner_.toAnsiExact(text); }
    std::u16string fromAnsi(std::string_view bytes) override { return inner_.fromAnsi(bytes); }
    LocalTime now() override { return inner_.now(); }
    // Calls on the returned object bypass the wrapper; changing file access means returning
    // another FileSystem here.
    FileSystem& fileSystem() override { return inner_.fileSystem(); }

private:
    // Not owned: the inner platform must outlive this object.
    Platform& inner_;
};

}  // namespace fennelpad::platform
