#pragma once
// A caption as a button or a label shows it: an "&" marks the next character as the access key, "&&" is an
// "&" of its own.

#include <cstddef>
#include <string>
#include <vector>

namespace fennelpad::win32 {

// The characters shown and which of them are access keys.
struct ShownCaption {
    std::u16string text;
    std::vector<bool> accessKey;
};

ShownCaption shownCaption(const std::u16string& caption);

// The characters [start, end) written for DrawText with the access key marked again, or without the
// marks when the keyboard cues are hidden (and drawn with DT_NOPREFIX: DT_HIDEPREFIX is lost on Wine).
std::wstring drawnText(const ShownCaption& shown, std::size_t start, std::size_t end, bool cues);

}  // namespace fennelpad::win32
