#include "platform/fake/FakeControl.h"

#include "platform/fake/FakeForm.h"
#include "platform/fake/FakePlatform.h"

#include <algorithm>

namespace fennelpad::fake {

using platform::ControlKind;

std::u16string withCrLf(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            out += u"\r\n";
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else if (text[i] == u'\n') {
            out += u"\r\n";
        } else {
            out += text[i];
        }
    }
    return out;
}

FakeControl::FakeControl(FakeForm& form, int index, const platform::ControlDesign& design)
    : form_(form),
      index_(index),
      design_(design),
      left_(form.snapX(design.left)),
      top_(form.snapY(design.top)),
      width_(form.snapX(design.width)),
      height_(form.snapY(design.height)),
      enabled_(design.enabled),
      visible_(design.visible),
      caption_(design.caption),
      toolTip_(design.toolTip) {
    if (design_.kind == ControlKind::Timer) {
        auto& loop = form_.platform().loop();
        timerId_ = loop.addTimer(*this);
        nextTick_ = loop.time() + design_.interval;
    }
}

FakeControl::~FakeControl() {
    if (timerId_ != 0) form_.platform().loop().removeTimer(timerId_);
}

void FakeControl::log(const std::string& call) { form_.logCall(name() + "." + call); }

void FakeControl::setLeft(float twips) {
    log("setLeft(" + number(twips) + ")");
    left_ = form_.snapX(twips);
}

void FakeControl::setTop(float twips) {
    log("setTop(" + number(twips) + ")");
    top_ = form_.snapY(twips);
}

void FakeControl::setWidth(float twips) {
    log("setWidth(" + number(twips) + ")");
    width_ = std::max(0.0f, form_.snapX(twips));
}

void FakeControl::setHeight(float twips) {
    log("setHeight(" + number(twips) + ")");
    height_ = std::max(0.0f, form_.snapY(twips));
}

void FakeControl::setEnabled(bool on) {
    log(std::string("setEnabled(") + (on ? "true" : "false") + ")");
    if (design_.kind == ControlKind::Timer && on && !enabled_)
        nextTick_ = form_.platform().loop().time() + design_.interval;
    enabled_ = on;
}

void FakeControl::setCaption(const std::u16string& caption) {
    log("setCaption(" + quoted(caption) + ")");
    caption_ = caption;
}

void FakeControl::setToolTip(const std::u16string& tip) {
    log("setToolTip(" + quoted(tip) + ")");
    toolTip_ = tip;
}

void FakeControl::setText(const std::u16string& text) {
    log("setText(" + quoted(text) + ")");
    undo_.push_back(text_);
    text_ = withCrLf(text);
    selStart_ = 0;
    selLength_ = 0;
    form_.raise("Change(" + name() + ")", [&](platform::FormEvents& events) { events.Change(index_); });
}

void FakeControl::setSelStart(std::size_t start) {
    log("setSelStart(" + std::to_string(start) + ")");
    select(start, 0);
}

void FakeControl::setSelLength(std::size_t length) {
    log("setSelLength(" + std::to_string(length) + ")");
    select(selStart_, length);
}

std::size_t FakeControl::boundary(std::size_t at) const {
    at = std::min(at, text_.size());
    if (at > 0 && at < text_.size() && text_[at - 1] == u'\r' && text_[at] == u'\n') ++at;
    return at;
}

void FakeControl::select(std::size_t start, std::size_t length) {
    selStart_ = boundary(start);
    selLength_ = boundary(selStart_ + std::min(length, text_.size() - selStart_)) - selStart_;
}

std::optional<std::int64_t> FakeControl::nextTick() const {
    if (design_.kind != ControlKind::Timer || !enabled_ || design_.interval <= 0 || !form_.loaded())
        return std::nullopt;
    return nextTick_;
}

void FakeControl::tick(std::int64_t now) {
    nextTick_ = now + design_.interval;
    form_.raise("Timer(" + name() + ")", [&](platform::FormEvents& events) { events.Timer(index_); });
}

void FakeControl::userReplaceSelection(std::u16string_view text) {
    const std::u16string inserted = withCrLf(text);
    if (inserted.empty() && selLength_ == 0) return;
    undo_.push_back(text_);
    text_.replace(selStart_, selLength_, inserted);
    selStart_ += inserted.size();
    selLength_ = 0;
    form_.raise("Change(" + name() + ")", [&](platform::FormEvents& events) { events.Change(index_); });
}

void FakeControl::userSelect(std::size_t start, std::size_t length) { select(start, length); }

bool FakeControl::userUndo() {
    if (undo_.empty()) return false;
    text_ = std::move(undo_.back());
    undo_.pop_back();
    selStart_ = text_.size();
    selLength_ = 0;
    form_.raise("Change(" + name() + ")", [&](platform::FormEvents& events) { events.Change(index_); });
    return true;
}

}  // namespace fennelpad::fake
