#pragma once
// The text-file format every save writes and the open command reads: the memo text followed by CR LF
// in the ANSI code page, no byte-order mark.

#include <string>

namespace fennelpad {

namespace platform {
class Platform;
class TextReading;
}  // namespace platform

std::string TextFileBytes(platform::Platform& platform, const platform::TextReading& text);

}  // namespace fennelpad
