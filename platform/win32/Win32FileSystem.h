#pragma once
// The file system through the Win32 API's wide-character calls. Paths are UTF-16 as they are; every
// failure is a platform::Failure carrying the system's reason.

#include "platform/FileSystem.h"

namespace fennelpad::win32 {

class Win32FileSystem : public platform::FileSystem {
public:
    // The separator the core puts between names; the system takes "\" and "/" alike.
    explicit Win32FileSystem(char16_t separator = u'\\') : separator_(separator) {}

    char16_t separator() const override { return separator_; }
    platform::EntryKind entryKind(const std::u16string& path) override;
    void createFolder(const std::u16string& path) override;
    std::uint64_t fileLength(const std::u16string& path) override;
    std::string readAll(const std::u16string& path) override;
    void writeFile(const std::u16string& path, std::string_view bytes) override;
    // Written to a new file beside the target, flushed, then put in its place with ReplaceFileW (which
    // keeps the old file's attributes and security) or, for a new target, MoveFileExW. A read-only
    // target is refused and stays as it was.
    void replaceFile(const std::u16string& path, std::string_view bytes) override;

private:
    char16_t separator_;
};

}  // namespace fennelpad::win32
