#pragma once
// One reading of a text box's text, taken for a save: the save writes it to the file and then keeps it as
// the text last saved. A toolkit that holds the text in a form of its own can do both from that form, so
// that a large memo is not copied once more for the file; only what is kept is in the core's form.

#include "platform/Platform.h"
#include "platform/utf8/Utf8.h"

#include <optional>
#include <string>
#include <utility>

namespace fennelpad::platform {

class TextReading {
public:
    virtual ~TextReading() = default;
    // The text in the ANSI code page, as Platform::toAnsiExact gives it for the text in the core's form:
    // nothing when some character has no code there.
    virtual std::optional<std::string> toAnsiExact(Platform& platform) const = 0;
    // The text in UTF-8 (CR LF line breaks), no byte-order mark.
    virtual std::string toUtf8() const = 0;
    // Replaces what `into` holds with the text (CR LF line breaks). The reading is spent afterwards.
    virtual void storeIn(std::u16string& into) = 0;
};

// The reading of a text box that gives its text in the core's form.
class CopiedText final : public TextReading {
public:
    explicit CopiedText(std::u16string text) : text_(std::move(text)) {}
    std::optional<std::string> toAnsiExact(Platform& platform) const override { return platform.toAnsiExact(text_); }
    std::string toUtf8() const override { return utf8::toUtf8(text_); }
    void storeIn(std::u16string& into) override { into = std::move(text_); }

private:
    std::u16string text_;
};

}  // namespace fennelpad::platform
