#include "bench/ScriptedPlatform.h"

#include <utility>

namespace fennelpad::bench {

ScriptedPlatform::ScriptedPlatform(qt::QtPlatform& inner, std::u16string appFolder)
    : ForwardingPlatform(inner), inner_(inner), appFolder_(std::move(appFolder)) {}

std::unique_ptr<platform::Form> ScriptedPlatform::createForm(const platform::FormDesign& design,
                                                             platform::FormEvents& events) {
    return inner_.createForm(design, events);
}

platform::MsgBoxAnswer ScriptedPlatform::msgBox(const std::u16string& prompt, platform::MsgBoxStyle style,
                                                const std::u16string& title, platform::BoxLayer layer) {
    if (realMessageBoxes) return inner_.msgBox(prompt, style, title, layer);
    prompts.push_back(prompt);
    return style == platform::vbQuestion ? questionAnswer : platform::vbOK;
}

std::optional<std::u16string> ScriptedPlatform::showOpen(const platform::FileDialogRequest&) { return openPath; }

std::optional<std::u16string> ScriptedPlatform::showSave(const platform::FileDialogRequest&) { return savePath; }

std::int32_t ScriptedPlatform::shellNotifyIcon(platform::NotifyMessage message,
                                               const platform::TrayIconRequest& request) {
    const std::int32_t result = inner_.shellNotifyIcon(message, request);
    if (trayRefuses && message == platform::NIM_ADD) {
        ++refusedAdds;
        return 0;
    }
    if (message == platform::NIM_ADD) return 1;
    return result;
}

platform::LocalTime ScriptedPlatform::now() {
    const platform::LocalTime reading = inner_.now();
    return fixedTime ? *fixedTime : reading;
}

}  // namespace fennelpad::bench
