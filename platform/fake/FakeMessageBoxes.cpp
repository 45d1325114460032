#include "platform/fake/FakeMessageBoxes.h"

#include "platform/Types.h"

namespace fennelpad::fake {

using namespace platform;

FakeMessageBoxes::FakeMessageBoxes(CallLog& log)
    : log_(log), defaults_{{vbWarning, vbOK}, {vbInformation, vbOK}, {vbQuestion, vbCancel}} {}

void FakeMessageBoxes::answer(MsgBoxAnswer answer, std::function<void()> whileOpen) {
    answers_.push_back({answer, std::move(whileOpen)});
}

MsgBoxAnswer FakeMessageBoxes::show(const std::u16string& prompt, MsgBoxStyle style, const std::u16string& title,
                                    BoxLayer layer) {
    Answer next{vbOK, {}};
    if (!answers_.empty()) {
        next = std::move(answers_.front());
        answers_.pop_front();
    } else if (const auto found = defaults_.find(style); found != defaults_.end()) {
        next.answer = found->second;
    }
    const std::string above = layer == BoxLayer::AboveAll ? " above all" : "";
    const std::size_t logIndex = log_.add("msgBox(" + std::to_string(style) + above + ", " + quoted(prompt) + ")");
    calls_.push_back({prompt, style, title, next.answer, layer, logIndex});
    const MsgBoxCall call = calls_.back();  // the hooks may show further boxes
    if (next.whileOpen) next.whileOpen();
    if (whileOpen_) whileOpen_(call);
    return next.answer;
}

}  // namespace fennelpad::fake
