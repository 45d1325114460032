#pragma once
// The clipboard: holds text, nothing, or only data that is not text (which reads as empty). Each port
// call can be made to fail. The text box's own cut, copy and paste reach it without a port call.

#include "platform/fake/CallLog.h"
#include "platform/fake/Scripted.h"

#include <array>
#include <string>

namespace fennelpad::fake {

enum class ClipboardOp { Read, Clear, Set };

class FakeClipboard {
public:
    explicit FakeClipboard(CallLog& log) : log_(log) {}

    // The port's calls.
    std::u16string text();
    void clear();
    void setText(const std::u16string& text);

    // What the clipboard holds, as the test sets it and reads it.
    void holdText(std::u16string text);
    void holdNonText();
    void holdNothing();
    bool holdsText() const { return state_ == State::Text; }
    bool holdsNonText() const { return state_ == State::NonText; }
    std::u16string content() const { return holdsText() ? text_ : std::u16string(); }

    void failNext(ClipboardOp op, std::string message = "the clipboard cannot be opened");
    void failEvery(ClipboardOp op, std::string message = "the clipboard cannot be opened");
    void stopFailures();
    int count(ClipboardOp op) const { return counts_[index(op)]; }

private:
    enum class State { Nothing, Text, NonText };
    static std::size_t index(ClipboardOp op) { return static_cast<std::size_t>(op); }
    // Counts and logs the call, then throws when a failure is scripted for it.
    void begin(ClipboardOp op, std::string line);

    CallLog& log_;
    State state_ = State::Nothing;
    std::u16string text_;
    std::array<Scripted<bool>, 3> failures_;
    std::array<int, 3> counts_{};
};

}  // namespace fennelpad::fake
