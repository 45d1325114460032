#include "editing/TextCommands.h"

#include "base/MemoryCheck.h"

#include <algorithm>

namespace fennelpad {

using namespace platform;

namespace {
void putOnClipboard(Clipboard& clipboard, std::u16string_view text) {
    clipboard.clipboardClear();
    clipboard.clipboardSetText(std::u16string(text));
}
}  // namespace

TextSplit SplitAtSelection(std::u16string_view text, std::size_t selStart, std::size_t selLength) {
    const std::size_t s = std::min(selStart, text.size());
    const std::size_t n = std::min(selLength, text.size() - s);
    return {text.substr(0, s), text.substr(s, n), text.substr(s + n)};
}

void CutSelection(Clipboard& clipboard, TextBox& text1) {
    const std::u16string text = text1.text();
    const std::size_t s = text1.selStart();
    const TextSplit split = SplitAtSelection(text, s, text1.selLength());
    putOnClipboard(clipboard, split.selected);
    text1.setText(std::u16string(split.head).append(split.tail));
    text1.setSelStart(s);
}

void CopySelection(Clipboard& clipboard, TextBox& text1) {
    const std::u16string text = text1.text();
    const TextSplit split = SplitAtSelection(text, text1.selStart(), text1.selLength());
    putOnClipboard(clipboard, split.selected);
    text1.setSelStart(split.head.size() + split.selected.size());
}

void PasteClipboard(Platform& platform, TextBox& text1, std::u16string& clipText) {
    clipText = platform.clipboardText();
    const std::u16string text = text1.text();
    const std::size_t s = text1.selStart();
    const TextSplit split = SplitAtSelection(text, s, text1.selLength());
    // The whole text is put in again, so the whole of it must fit.
    const std::u16string_view clip = clipText;
    if (!TextFitsInMemory(platform, text.size() + clip.size(),
                          LineBreaksIn(std::u16string_view(text)) + LineBreaksIn(clip)))
        throw Failure("the pasted text would not fit in memory");
    std::u16string result;
    result.reserve(split.head.size() + clipText.size() + split.tail.size());
    result.append(split.head).append(clipText).append(split.tail);
    text1.setText(result);
    text1.setSelStart(s + clipText.size());
}

void DeleteSelection(TextBox& text1) {
    const std::u16string text = text1.text();
    const std::size_t s = text1.selStart();
    const TextSplit split = SplitAtSelection(text, s, text1.selLength());
    text1.setText(std::u16string(split.head).append(split.tail));
    text1.setSelStart(s);
}

void SelectAll(TextBox& text1) {
    const std::size_t length = text1.textLength();
    text1.setSelStart(0);
    text1.setSelLength(length);
}

}  // namespace fennelpad
