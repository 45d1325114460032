#pragma once
// The file system as the program uses it. Paths are UTF-16 and use the platform's own separator.
// Every failure is a platform::Failure; files are held open only for one call.

#include "platform/Types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fennelpad::platform {

// The name is already taken: createNewFile made nothing.
class NameTaken : public Failure {
public:
    using Failure::Failure;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    virtual char16_t separator() const = 0;
    // What the path names; a file or a folder both count as existing. Follows symbolic links.
    virtual EntryKind entryKind(const std::u16string& path) = 0;
    // What the name itself is, without following a symbolic link: a link, dangling or not, is a File.
    virtual EntryKind nameKind(const std::u16string& path) = 0;
    virtual void createFolder(const std::u16string& path) = 0;
    // Whether this user may write the file or, for a folder, make files in it; false when nothing is there.
    virtual bool canWrite(const std::u16string& path) = 0;
    // Whether the name itself (a link is not followed) belongs to this user; true when nothing is there
    // and where the file system keeps no owners.
    virtual bool ownedByUser(const std::u16string& path) = 0;
    // Whether every user of the machine may make and replace files in the folder.
    virtual bool writableByEveryone(const std::u16string& path) = 0;
    virtual std::uint64_t fileLength(const std::u16string& path) = 0;
    // The whole file as bytes, read into a buffer of exactly its length.
    virtual std::string readAll(const std::u16string& path) = 0;
    // At most maxBytes from the start of the file; the rest is never read.
    virtual std::string readStart(const std::u16string& path, std::size_t maxBytes) = 0;
    // Makes a new file under a name nothing holds yet, whole or not at all: the bytes are written and
    // flushed to the disk first, and the file takes the name only then, in one step that never replaces
    // anything, so a full disk, a failure or a kill leaves no file under the name, and a failure nothing
    // else behind (a kill leaves nothing either where the system makes files without a name, as Linux does;
    // elsewhere it may leave the temporary beside the name). It never opens an existing file and never
    // follows a symbolic link at the name: a name that is taken by anything, before or while the bytes
    // are written, throws NameTaken.
    virtual void createNewFile(const std::u16string& path, std::string_view bytes) = 0;
    // Replaces the file in one step: written beside it, flushed, then moved into place with the old
    // file's permissions; a failure leaves an existing file as it was. Where a rename cannot be used (no
    // temporary file can be made beside the target, the target has several hard links, the rename would
    // change its owner or group, or the system will not let the name go) the existing file is written in
    // place instead: the room for the new bytes is reserved first, so that a full disk fails before the old
    // file is touched, and only then are the bytes written from the start and the file cut to their length.
    // A symbolic link stays and its target gets the bytes. A temporary file left behind by an earlier save
    // of the same file that was killed is removed. platform/files/FileRules.h holds these rules.
    virtual void replaceFile(const std::u16string& path, std::string_view bytes) = 0;
    // Writes a file that only this user may read or write: the bytes go into a new temporary file beside
    // the name, are flushed to the disk, and the temporary is then renamed over the name, so the name holds
    // either the old file or the whole new one, whatever stops the write. Never written in place; a
    // temporary left by a killed earlier write is removed.
    virtual void writePrivateFile(const std::u16string& path, std::string_view bytes) = 0;
    // Removes the file (not a folder); a name that holds nothing is no failure.
    virtual void removeFile(const std::u16string& path) = 0;
    // Gives the file at `from` the name `to` in one step, never replacing anything: a name that is taken
    // by anything throws NameTaken and leaves both as they were.
    virtual void renameToNewName(const std::u16string& from, const std::u16string& to) = 0;
};

}  // namespace fennelpad::platform
