#pragma once
// The file system through POSIX calls. Paths are UTF-16 with "/" between names and reach the
// operating system as bytes through toNative (NativePath.h); every failure is a platform::Failure
// carrying the system's reason. A path longer than PATH_MAX fails as the kernel refuses it.

#include "platform/FileSystem.h"

namespace fennelpad::files {
class Primitives;
}

namespace fennelpad::posix {

// The system's own calls for the file rules of platform/files/FileRules.h.
files::Primitives& posixPrimitives();

// How files are written safely is decided by platform/files/FileRules.h; this carries it out.
class PosixFileSystem : public platform::FileSystem {
public:
    PosixFileSystem();
    // On other primitives than posixPrimitives(): a test's, which scripts some of them.
    explicit PosixFileSystem(files::Primitives& primitives);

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
    // Without a name first (O_TMPFILE), where the file system has such files: a kill then leaves nothing.
    void createNewFile(const std::u16string& path, std::string_view bytes) override;
    // The room for an in-place write is reserved with fallocate, keeping the length; in a sticky folder
    // that everyone may write, a link is followed only where the kernel would follow it.
    void replaceFile(const std::u16string& path, std::string_view bytes) override;
    void writePrivateFile(const std::u16string& path, std::string_view bytes) override;
    void removeFile(const std::u16string& path) override;
    // renameat2 without replacing, or a second name and the old one removed where the file system has no
    // such rename.
    void renameToNewName(const std::u16string& from, const std::u16string& to) override;

private:
    files::Primitives* os_;
};

}  // namespace fennelpad::posix
