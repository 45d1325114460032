#pragma once
// The file system through POSIX calls. Paths are UTF-16 with "/" between names and reach the
// operating system as bytes through toNative (NativePath.h); every failure is a platform::Failure
// carrying the system's reason. A path longer than PATH_MAX fails as the kernel refuses it.

#include "platform/FileSystem.h"

namespace fennelpad::posix {

class PosixFileSystem : public platform::FileSystem {
public:
    char16_t separator() const override;
    // Follows symbolic links; a dangling link names nothing.
    platform::EntryKind entryKind(const std::u16string& path) override;
    platform::EntryKind nameKind(const std::u16string& path) override;
    void createFolder(const std::u16string& path) override;
    // access(2) with the effective ids, so root may write everywhere but on a read-only mount.
    bool canWrite(const std::u16string& path) override;
    // The effective user's; a failure to look counts as another's.
    bool ownedByUser(const std::u16string& path) override;
    // A folder that others may write (a sticky one such as /tmp included).
    bool writableByEveryone(const std::u16string& path) override;
    std::uint64_t fileLength(const std::u16string& path) override;
    std::string readAll(const std::u16string& path) override;
    std::string readStart(const std::u16string& path, std::size_t maxBytes) override;
    void writeFile(const std::u16string& path, std::string_view bytes) override;
    void createNewFile(const std::u16string& path, std::string_view bytes) override;
    // Refuses a target that is not a regular file or that we may not write. Through a symbolic link
    // it replaces the file the link points to and keeps the link. The temporary file is named after
    // the target (".memo.fennelpad-" and six letters or digits); on a full disk no file is written in
    // place, since that could cut the old one short.
    void replaceFile(const std::u16string& path, std::string_view bytes) override;
    void writePrivateFile(const std::u16string& path, std::string_view bytes) override;
    void removeFile(const std::u16string& path) override;
    void renameToNewName(const std::u16string& from, const std::u16string& to) override;
};

}  // namespace fennelpad::posix
