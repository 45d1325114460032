#pragma once
// The text commands compute the new whole text from the old one and the selection, so the content is
// replaced as plain text in one step.

#include "platform/Platform.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace fennelpad {

// The text split at the selection: head, selected text and tail. A start or length past the end of
// the text is taken as the end.
struct TextSplit {
    std::u16string_view head;
    std::u16string_view selected;
    std::u16string_view tail;
};

TextSplit SplitAtSelection(std::u16string_view text, std::size_t selStart, std::size_t selLength);

// The five commands of the edit menu, on Text1. Cut and copy clear the clipboard and give it the
// selected text before anything in the text box changes; paste reads the clipboard into ClipText and
// puts it in place of the selection, unless the text would then not fit in memory. A failure stops the
// command where it is and reaches the caller.
void CutSelection(platform::Clipboard& clipboard, platform::TextBox& text1);
void CopySelection(platform::Clipboard& clipboard, platform::TextBox& text1);
void PasteClipboard(platform::Platform& platform, platform::TextBox& text1, std::u16string& clipText);
void DeleteSelection(platform::TextBox& text1);
void SelectAll(platform::TextBox& text1);

}  // namespace fennelpad
