#include "documents/TextFile.h"

#include "platform/Platform.h"

namespace fennelpad {

std::string TextFileBytes(platform::Platform& platform, const std::u16string& text) {
    std::string bytes = platform.toAnsi(text);
    // The shared code page 932 converter leaves room for these two bytes, so a 100 MB memo is not copied again.
    bytes += "\r\n";
    return bytes;
}

}  // namespace fennelpad
