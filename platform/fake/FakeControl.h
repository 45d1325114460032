#pragma once
// A control of a fake form. It stores every property of every kind, so that a test reads any of them,
// and the form hands it out only as the kind of its design. It raises Change when its text is set, and
// as a timer it ticks once per interval of the fake time while it is enabled and its form is loaded.
// Positions and sizes are kept in whole pixels, as a real window keeps them.

#include "platform/Form.h"
#include "platform/FormDesign.h"
#include "platform/TextReading.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fennelpad::fake {

class FakeForm;

// Every line break, lone CR and lone LF included, as CR LF: what a text box reads back.
std::u16string withCrLf(std::u16string_view text);

class FakeControl : public platform::TextBox,
                    public platform::CommandButton,
                    public platform::Label,
                    public platform::Timer {
public:
    FakeControl(FakeForm& form, int index, const platform::ControlDesign& design);
    ~FakeControl() override;
    FakeControl(const FakeControl&) = delete;
    FakeControl& operator=(const FakeControl&) = delete;

    float left() const override { return left_; }
    float top() const override { return top_; }
    float width() const override { return width_; }
    float height() const override { return height_; }
    void setLeft(float twips) override;
    void setTop(float twips) override;
    void setWidth(float twips) override;
    void setHeight(float twips) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool on) override;
    std::u16string caption() const override { return caption_; }
    void setCaption(const std::u16string& caption) override;
    std::u16string toolTip() const override { return toolTip_; }
    void setToolTip(const std::u16string& tip) override;
    std::u16string text() const override { return text_; }
    std::unique_ptr<platform::TextReading> readText() const override {
        return std::make_unique<platform::CopiedText>(text_);
    }
    void setText(const std::u16string& text) override;
    std::size_t textLength() const override { return text_.size(); }
    std::size_t selStart() const override { return selStart_; }
    void setSelStart(std::size_t start) override;
    std::size_t selLength() const override { return selLength_; }
    void setSelLength(std::size_t length) override;

    const platform::ControlDesign& design() const { return design_; }
    const std::string& name() const { return design_.name; }
    int index() const { return index_; }
    platform::ControlKind kind() const { return design_.kind; }
    bool visible() const { return visible_; }
    std::u16string selectedText() const { return text_.substr(selStart_, selLength_); }

    // When this timer is next due, if it ticks at all.
    std::optional<std::int64_t> nextTick() const;
    // Raises Timer and schedules the next tick one interval after `now`.
    void tick(std::int64_t now);

    // The user's edits, without any key event: the selection is replaced and the caret placed after the
    // new text; Change is raised once when the text changed.
    void userReplaceSelection(std::u16string_view text);
    void userSelect(std::size_t start, std::size_t length);
    // Ctrl+Z: the text before the last change (a setText or the user's edit) comes back, and Change is
    // raised. False when there is nothing to undo.
    bool userUndo();

private:
    void log(const std::string& call);
    // `at` clamped to the text, and moved after the line break when it falls between its CR and LF.
    std::size_t boundary(std::size_t at) const;
    void select(std::size_t start, std::size_t length);

    FakeForm& form_;
    const int index_;
    const platform::ControlDesign design_;
    float left_, top_, width_, height_;
    bool enabled_;
    bool visible_;
    std::u16string caption_;
    std::u16string toolTip_;
    std::u16string text_;
    std::vector<std::u16string> undo_;  // the texts before each change, the newest last
    std::size_t selStart_ = 0;
    std::size_t selLength_ = 0;
    int timerId_ = 0;
    std::int64_t nextTick_ = 0;
};

}  // namespace fennelpad::fake
