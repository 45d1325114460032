#pragma once
// The real Qt adapter with the modal parts answered by the benchmark: the file dialogs give a chosen
// path, message boxes give a chosen answer without a window. Everything else goes to the adapter.
// The adapter class is final, so this wraps it instead of deriving from it; what it does not script, the
// forwarding base hands to the adapter.

#include "platform/ForwardingPlatform.h"
#include "platform/qt/QtPlatform.h"

#include <optional>
#include <string>
#include <vector>

namespace fennelpad::bench {

class ScriptedPlatform final : public platform::ForwardingPlatform {
public:
    explicit ScriptedPlatform(qt::QtPlatform& inner, std::u16string appFolder);

    // What the benchmark scripts.
    std::u16string openPath;
    std::u16string savePath;
    platform::MsgBoxAnswer questionAnswer = platform::vbYes;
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
    platform::MsgBoxAnswer msgBox(const std::u16string& prompt, platform::MsgBoxStyle style,
                                  const std::u16string& title, platform::BoxLayer layer) override;
    std::optional<std::u16string> showOpen(const platform::FileDialogRequest& request) override;
    std::optional<std::u16string> showSave(const platform::FileDialogRequest& request) override;
    // The offscreen platform has no notification area; the icon counts as added so that start-up ends
    // in the tray at once instead of retrying for three minutes.
    std::int32_t shellNotifyIcon(platform::NotifyMessage message, const platform::TrayIconRequest& request) override;
    // The icon counts as added (above), so the desktop counts as having a notification area.
    bool trayHostPresent() override { return true; }
    std::u16string appPath() override { return appFolder_; }
    platform::LocalTime now() override;

private:
    qt::QtPlatform& inner_;
    std::u16string appFolder_;
};

}  // namespace fennelpad::bench
