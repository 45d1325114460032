#include "platform/fake/FakeClipboard.h"

namespace fennelpad::fake {

void FakeClipboard::begin(ClipboardOp op, std::string line) {
    ++counts_[index(op)];
    const std::size_t logIndex = log_.add(std::move(line));
    try {
        failures_[index(op)].next(true);
    } catch (...) {
        log_.amend(logIndex, " -> Failure");
        throw;
    }
}

std::u16string FakeClipboard::text() {
    begin(ClipboardOp::Read, "clipboardText");
    return content();
}

void FakeClipboard::clear() {
    begin(ClipboardOp::Clear, "clipboardClear");
    holdNothing();
}

void FakeClipboard::setText(const std::u16string& text) {
    begin(ClipboardOp::Set, "clipboardSetText(" + quoted(text) + ")");
    holdText(text);
}

void FakeClipboard::holdText(std::u16string text) {
    state_ = State::Text;
    text_ = std::move(text);
}

void FakeClipboard::holdNonText() {
    state_ = State::NonText;
    text_.clear();
}

void FakeClipboard::holdNothing() {
    state_ = State::Nothing;
    text_.clear();
}

void FakeClipboard::failNext(ClipboardOp op, std::string message) {
    failures_[index(op)].pushFailure(std::move(message));
}

void FakeClipboard::failEvery(ClipboardOp op, std::string message) {
    failures_[index(op)].failAlways(std::move(message));
}

void FakeClipboard::stopFailures() {
    for (auto& failures : failures_) failures.clear();
}

}  // namespace fennelpad::fake
