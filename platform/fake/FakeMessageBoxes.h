#pragma once
// Modal message boxes: each one is recorded, answered from a queue the test fills (or with the default
// answer of its style), and can run test code while it is open, since other windows' events and timer
// ticks still run then.

#include "platform/Types.h"
#include "platform/fake/CallLog.h"

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fennelpad::fake {

struct MsgBoxCall {
    std::u16string prompt;
    platform::MsgBoxStyle style;
    std::u16string title;
    platform::MsgBoxAnswer answer;
    platform::BoxLayer layer = platform::BoxLayer::OverProgram;
    std::size_t logIndex;  // its line in the call log
};

class FakeMessageBoxes {
public:
    explicit FakeMessageBoxes(CallLog& log);

    // The port's call.
    platform::MsgBoxAnswer show(const std::u16string& prompt, platform::MsgBoxStyle style, const std::u16string& title,
                                platform::BoxLayer layer);

    // The next box gets `answer`; `whileOpen` runs while it is open.
    void answer(platform::MsgBoxAnswer answer, std::function<void()> whileOpen = {});
    // The answer when the queue is empty: vbOK for warnings and information, vbCancel for questions.
    void setDefaultAnswer(platform::MsgBoxStyle style, platform::MsgBoxAnswer answer) { defaults_[style] = answer; }
    // Runs while every box is open, after the answer's own `whileOpen`.
    void whileOpen(std::function<void(const MsgBoxCall&)> hook) { whileOpen_ = std::move(hook); }

    const std::vector<MsgBoxCall>& calls() const { return calls_; }
    std::size_t pending() const { return answers_.size(); }

private:
    struct Answer {
        platform::MsgBoxAnswer answer;
        std::function<void()> whileOpen;
    };
    CallLog& log_;
    std::deque<Answer> answers_;
    std::map<platform::MsgBoxStyle, platform::MsgBoxAnswer> defaults_;
    std::function<void(const MsgBoxCall&)> whileOpen_;
    std::vector<MsgBoxCall> calls_;
};

}  // namespace fennelpad::fake
