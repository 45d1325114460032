#include "documents/TextFile.h"

#include "platform/TextReading.h"

namespace fennelpad {

std::string TextFileBytes(platform::Platform& platform, const platform::TextReading& text) {
    std::string bytes = text.toAnsi(platform);
    // The shared code page 932 converter leaves room for these two bytes, so a 100 MB memo is not copied again.
    bytes += "\r\n";
    return bytes;
}

}  // namespace fennelpad
