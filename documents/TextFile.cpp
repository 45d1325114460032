#include "documents/TextFile.h"

#include "platform/Platform.h"

namespace fennelpad {

std::string TextFileBytes(platform::Platform& platform, const std::u16string& text) {
    std::string bytes = platform.toAnsi(text);
    bytes += "\r\n";
    return bytes;
}

}  // namespace fennelpad
