#pragma once
// The file system through the Win32 API's wide-character calls. Paths are UTF-16 as they are; every
// failure is a platform::Failure carrying the system's reason.

#include "platform/FileSystem.h"

#include <string>

namespace fennelpad::files {
class Primitives;
}

namespace fennelpad::win32 {

// The system's own calls for the file rules of platform/files/FileRules.h.
files::Primitives& win32Primitives();

// The path as every file call here takes it: absolute and in the long form ("\\?\C:\...",
// "\\?\UNC\server\share\..."), so that a name the program makes beside an accepted folder works past
// MAX_PATH. The system makes it absolute first as it would a short path (forward slashes, "." and "..",
// trailing dots and spaces); one in the long form already, or a device's, stays as it is.
std::wstring longPath(const std::wstring& path);

// Whether a SID (a PSID) is this user's own, or the owner this user's new files get: what ownedByUser
// takes as the user's.
bool isUsersOwnSid(const void* sid);

// How files are written safely is decided by platform/files/FileRules.h; this carries it out.
class Win32FileSystem : public platform::FileSystem {
public:
    // The separator the core puts between names; the system takes "\" and "/" alike.
    explicit Win32FileSystem(char16_t separator = u'\\') : Win32FileSystem(win32Primitives(), separator) {}
    // On other primitives than win32Primitives(): a test's, which scripts some of them.
    explicit Win32FileSystem(files::Primitives& primitives, char16_t separator = u'\\')
        : separator_(separator), os_(&primitives) {}

    char16_t separator() const override { return separator_; }
    // Through a symbolic link or another reparse point to what it names.
    platform::EntryKind entryKind(const std::u16string& path) override;
    // A reparse point (a symbolic link, a junction) is a File, whatever it points to.
    platform::EntryKind nameKind(const std::u16string& path) override;
    void createFolder(const std::u16string& path) override;
    // A file without the read-only attribute that opens for writing; a folder in which a file can be made.
    bool canWrite(const std::u16string& path) override;
    // The owner of the name against the user's own SID and the owner the user's new files get. A volume
    // that keeps no security (FAT) has no owners: true. A name that cannot be looked at: false.
    bool ownedByUser(const std::u16string& path) override;
    // An entry of the folder's list that lets Everyone, the authenticated users, the local users or the
    // interactive ones add a file. A volume that keeps no security (FAT, where a portable copy often
    // lives) keeps no user from another: false; so is anything that is no folder or cannot be looked at.
    bool writableByEveryone(const std::u16string& path) override;
    std::uint64_t fileLength(const std::u16string& path) override;
    std::string readAll(const std::u16string& path) override;
    std::string readStart(const std::u16string& path, std::size_t maxBytes) override;
    // The temporary takes the name with MoveFileExW without replacing, which follows no reparse point there.
    void createNewFile(const std::u16string& path, std::string_view bytes) override;
    // The temporary takes the old file's place with ReplaceFileW, which keeps its attributes and security
    // (MoveFileExW for a new target). "Refused" also covers a name that cannot let go of its file: another
    // program holds it open without delete sharing, or we may not delete it. The owner would change for a
    // file of another owner. The room for an in-place write is reserved with FileAllocationInfo; where the
    // system has no such call (Wine), the rules write the part past the old end first. A read-only target
    // is refused and stays as it was.
    void replaceFile(const std::u16string& path, std::string_view bytes) override;
    // Moved over the name with MoveFileExW; a read-only file at the name is refused, as the system refuses
    // to replace it. The file's privacy is its folder's: the user's own folders are the user's alone.
    void writePrivateFile(const std::u16string& path, std::string_view bytes) override;
    void removeFile(const std::u16string& path) override;
    // MoveFileExW without replacing: a taken name, a folder's included, throws NameTaken.
    void renameToNewName(const std::u16string& from, const std::u16string& to) override;

private:
    char16_t separator_;
    files::Primitives* os_;
};

}  // namespace fennelpad::win32
