#include "platform/fake/FakeFileDialogs.h"

namespace fennelpad::fake {

std::optional<std::u16string> FakeFileDialogs::show(bool save, const platform::FileDialogRequest& request) {
    const std::size_t logIndex =
        log_.add(std::string(save ? "showSave(" : "showOpen(") + std::to_string(request.flags) + ", " +
                 quoted(request.filter) + ", " + quoted(request.fileName) + ")");
    calls_.push_back({save, request, false, logIndex});
    std::optional<std::u16string> result;
    try {
        result = results_.next(std::nullopt);
    } catch (...) {
        calls_.back().failed = true;
        log_.amend(logIndex, " -> Failure");
        throw;
    }
    const DialogCall call = calls_.back();
    if (whileOpen_) whileOpen_(call);
    return result;
}

}  // namespace fennelpad::fake
