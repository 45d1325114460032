#pragma once
// One reading of a text box's text, taken for a save: the save writes it to the file and then keeps it as
// the text last saved. A toolkit that holds the text in a form of its own can do both from that form, so
// that a large memo is not copied once more for the file; only what is kept is in the core's form.

#include "platform/Platform.h"

#include <string>
#include <utility>

namespace fennelpad::platform {

class TextReading {
public:
    virtual ~TextReading() = default;
    // The text in the ANSI code page, as Platform::toAnsi gives it for the text in the core's form.
    virtual std::string toAnsi(Platform& platform) const = 0;
    // Replaces what `into` holds with the text (CR LF line breaks). The reading is spent afterwards.
    virtual void storeIn(std::u16string& into) = 0;
};

// The reading of a text box that gives its text in the core's form.
class CopiedText final : public TextReading {
public:
    explicit CopiedText(std::u16string text) : text_(std::move(text)) {}
    std::string toAnsi(Platform& platform) const override { return platform.toAnsi(text_); }
    void storeIn(std::u16string& into) override { into = std::move(text_); }

private:
    std::u16string text_;
};

}  // namespace fennelpad::platform
