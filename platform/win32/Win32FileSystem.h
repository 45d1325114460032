#pragma once
// The file system through the Win32 API's wide-character calls. Paths are UTF-16 as they are; every
// failure is a platform::Failure carrying the system's reason.

#include "platform/FileSystem.h"

#include <string>

namespace fennelpad::win32 {

// The path as every file call here takes it: absolute and in the long form ("\\?\C:\...",
// "\\?\UNC\server\share\..."), so that a name the program makes beside an accepted folder works past
// MAX_PATH. The system makes it absolute first as it would a short path (forward slashes, "." and "..",
// trailing dots and spaces); one in the long form already, or a device's, stays as it is.
std::wstring longPath(const std::wstring& path);

// Whether a SID (a PSID) is this user's own, or the owner this user's new files get: what ownedByUser
// takes as the user's.
bool isUsersOwnSid(const void* sid);

class Win32FileSystem : public platform::FileSystem {
public:
    // The separator the core puts between names; the system takes "\" and "/" alike.
    explicit Win32FileSystem(char16_t separator = u'\\') : separator_(separator) {}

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
    void writeFile(const std::u16string& path, std::string_view bytes) override;
    // Written to a new temporary beside the name (named as replaceFile's, and stale ones removed alike) and
    // flushed, then moved to the name with MoveFileExW without replacing, which follows no reparse point
    // there. A name taken before is told before anything is written.
    void createNewFile(const std::u16string& path, std::string_view bytes) override;
    // Written to a new file beside the target, flushed, then put in its place with ReplaceFileW (which
    // keeps the old file's attributes and security) or, for a new target, MoveFileExW. The temporary is
    // named "<target's name>.~<process id>-<n>.tmp"; one left by a process that no longer runs, or by
    // this one, is deleted first. The existing file is written in place when it has several hard links,
    // when its name cannot let go of it (another program holds it open without delete sharing, or we may
    // not delete it), when no temporary can be made beside it, or when ReplaceFileW refuses; longer bytes
    // first take their room, so that a full disk fails before an old byte is overwritten. A read-only
    // target is refused and stays as it was; through a symbolic link the file it names is replaced.
    void replaceFile(const std::u16string& path, std::string_view bytes) override;
    // Written to a new temporary beside the name (named as replaceFile's, and stale ones removed alike),
    // flushed, then moved over the name with MoveFileExW; whatever fails, the temporary is deleted and the
    // name keeps what it held. A read-only file at the name is refused, as the system refuses to replace
    // it. The file's privacy is its folder's: the user's own folders are the user's alone.
    void writePrivateFile(const std::u16string& path, std::string_view bytes) override;
    void removeFile(const std::u16string& path) override;
    // MoveFileExW without replacing: a taken name, a folder's included, throws NameTaken.
    void renameToNewName(const std::u16string& from, const std::u16string& to) override;

private:
    char16_t separator_;
};

}  // namespace fennelpad::win32
