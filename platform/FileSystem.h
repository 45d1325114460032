#pragma once
// The file system as the program uses it. Paths are UTF-16 and use the platform's own separator.
// Every failure is a platform::Failure; files are held open only for one call.

#include "platform/Types.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace fennelpad::platform {

class FileSystem {
public:
    virtual ~FileSystem() = default;
    virtual char16_t separator() const = 0;
    // What the path names; a file or a folder both count as existing.
    virtual EntryKind entryKind(const std::u16string& path) = 0;
    virtual void createFolder(const std::u16string& path) = 0;
    virtual std::uint64_t fileLength(const std::u16string& path) = 0;
    // The whole file as bytes, read into a buffer of exactly its length.
    virtual std::string readAll(const std::u16string& path) = 0;
    // Creates the file or empties it, writes the bytes, closes it. What was written stays on failure.
    virtual void writeFile(const std::u16string& path, std::string_view bytes) = 0;
    // Replaces the file in one step: written beside it, flushed, then moved into place with the old
    // file's permissions; a failure leaves an existing file as it was.
    virtual void replaceFile(const std::u16string& path, std::string_view bytes) = 0;
};

}  // namespace fennelpad::platform
