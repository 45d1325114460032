#pragma once
// The modal open and save dialogs: each request is recorded; the result (a path, cancel, or a failure to
// show the dialog) comes from a queue the test fills; with an empty queue the user cancels.

#include "platform/Platform.h"
#include "platform/fake/CallLog.h"
#include "platform/fake/Scripted.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fennelpad::fake {

struct DialogCall {
    bool save;
    platform::FileDialogRequest request;
    bool failed;  // the dialog could not be shown
    std::size_t logIndex;
};

class FakeFileDialogs {
public:
    explicit FakeFileDialogs(CallLog& log) : log_(log) {}

    // The port's calls.
    std::optional<std::u16string> show(bool save, const platform::FileDialogRequest& request);

    void choose(std::u16string path) { results_.push(std::move(path)); }
    void cancel() { results_.push(std::nullopt); }
    void failToShow(std::string message = "the dialog cannot be shown") { results_.pushFailure(std::move(message)); }
    // Runs while every dialog is open.
    void whileOpen(std::function<void(const DialogCall&)> hook) { whileOpen_ = std::move(hook); }

    const std::vector<DialogCall>& calls() const { return calls_; }
    std::size_t pending() const { return results_.pending(); }

private:
    CallLog& log_;
    Scripted<std::optional<std::u16string>> results_;
    std::function<void(const DialogCall&)> whileOpen_;
    std::vector<DialogCall> calls_;
};

}  // namespace fennelpad::fake
