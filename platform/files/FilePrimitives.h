#pragma once
// The small calls each system makes for the rules of FileRules.h, which decide what a save does with them.
// Linux answers them in platform/posix/PosixFileSystem.cpp, Windows in platform/win32/Win32FileSystem.cpp.
// A primitive carries out one step and tells how it went; it decides nothing the rules decide, and it
// sorts the system's errors into the few outcomes the rules tell apart. Paths are the system's own: bytes
// on Linux, UTF-16 on Windows; a folder is a path that ends in its separator, or empty for the current one.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace fennelpad::files {

#ifdef _WIN32
using NativeChar = wchar_t;
#else
using NativeChar = char;
#endif
using NativePath = std::basic_string<NativeChar>;
using NativeView = std::basic_string_view<NativeChar>;

// An open file: a descriptor on Linux, a HANDLE on Windows.
using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoFile = -1;

// The system's number for a failure (errno, GetLastError); 0 when there is none.
using SystemError = std::uint32_t;

enum class Outcome {
    Done,
    NameTaken,    // something holds the name
    NoRoom,       // the disk (or the user's quota) is full
    Refused,      // a rename the system refuses while the old file stays as it was
    Unsupported,  // the system or the file system has no such call
    NotAFile,     // what was opened is no regular file
    Stranded,     // the old file has left its name and the new one could not take it
    Failed,       // any other failure
};

struct Result {
    Outcome outcome = Outcome::Done;
    SystemError error = 0;

    bool done() const { return outcome == Outcome::Done; }
};

struct Opened {
    FileHandle file = kNoFile;
    Result result;
};

enum class Kind { None, File, Folder, Link, Other };

// An owner that could not be read, which is no one's.
inline const std::string kUnknownOwner = "?";

// What a name or an open file is.
struct Facts {
    Kind kind = Kind::None;
    std::uint32_t links = 0;
    std::string owner;              // who owns it, only for comparing; empty where the system keeps no owners
    std::int64_t written = 0;       // when it was last written, in seconds of the file system's clock
    std::uint32_t permissions = 0;  // what givePermissions takes; 0 where the system keeps them otherwise
};

// The system's own failures, for a failure that a rule finds itself.
enum class Reason { IsFolder, NameTaken, NoRoom, Denied };

class Primitives {
public:
    virtual ~Primitives() = default;

    // ---- words for failures, and names
    virtual std::string display(NativeView path) = 0;
    virtual std::string reason(SystemError error) = 0;
    virtual SystemError code(Reason reason) = 0;
    virtual bool isSeparator(NativeChar c) = 0;
    // How long a name in a folder, and a whole path, may be, in NativeChars.
    virtual std::size_t longestName() = 0;
    virtual std::size_t longestPath() = 0;
    virtual std::uint64_t randomNumber() = 0;

    // ---- looking
    // What the name itself is, a link not followed; None when nothing has it. Throws when it cannot look.
    virtual Kind nameKind(NativeView path) = 0;
    // The path of the file a symbolic link names, as the system would follow it for this user. Throws when
    // it leads nowhere.
    virtual NativePath followLink(NativeView path) = 0;
    // The name itself, a link not followed; throws when it cannot look.
    virtual Facts facts(NativeView path) = 0;
    virtual Facts facts(FileHandle file) = 0;
    // Whether this user may write the existing file itself.
    virtual Result mayWrite(NativeView path) = 0;
    // The names in the folder that begin with the prefix, as the system compares names; a folder that
    // cannot be listed has none.
    virtual void listNames(NativeView folder, NativeView prefix, const std::function<void(NativeView)>& each) = 0;

    // ---- files
    // A new file under the name, open for writing (on Linux readable and writable by its owner alone);
    // never opens what the name holds (NameTaken), never follows a link there.
    virtual Opened createNew(NativeView path) = 0;
    // A new file without a name in the folder, with the permissions a new file gets; Unsupported where the
    // system or the file system has none.
    virtual Opened createAnonymous(NativeView folder) = 0;
    // The existing regular file, open for writing without being cut, a link at the name not followed.
    virtual Opened openForWriting(NativeView path) = 0;
    // All the bytes at the offset, or a failure.
    virtual Result writeAt(FileHandle file, std::uint64_t offset, std::string_view bytes) = 0;
    // Room on the disk for the file to reach `length` bytes, its length and its bytes left as they are;
    // Unsupported where the system cannot reserve room.
    virtual Result reserve(FileHandle file, std::uint64_t length) = 0;
    virtual Result length(FileHandle file, std::uint64_t& length) = 0;
    virtual Result setLength(FileHandle file, std::uint64_t length) = 0;
    // The file's bytes on the disk.
    virtual Result flush(FileHandle file) = 0;
    // The handle is gone afterwards, whatever the result.
    virtual Result close(FileHandle file) = 0;
    virtual Result givePermissions(FileHandle file, std::uint32_t permissions) = 0;
    virtual std::uint32_t newFilePermissions() = 0;
    virtual std::uint32_t privatePermissions() = 0;
    // Gives the open new file the owner (and group) of the file at `old` where they differ; false where
    // that cannot be done, so that putting the new file in its place would change them.
    virtual bool giveOwner(FileHandle file, NativeView old) = 0;

    // ---- names
    // Puts the file at `from` in the place of `to`, keeping what the system keeps of a replaced file.
    // Refused: the system will not let the name go, and the old file is as it was. Stranded: the old file
    // has left the name and the file at `from` could not take it.
    virtual Result replaceName(NativeView from, NativeView to) = 0;
    // Puts the file at `from` under the name `to`, whatever the name holds (a link there is replaced).
    virtual Result moveOver(NativeView from, NativeView to) = 0;
    // Gives the file at `from` the name `to` in one step that never replaces anything (NameTaken).
    virtual Result moveToNewName(NativeView from, NativeView to) = 0;
    // Gives the file without a name the name `to`, never replacing anything (NameTaken); Unsupported where
    // the system cannot.
    virtual Result nameAnonymous(FileHandle file, NativeView to) = 0;
    // Removes the file; a failure is no matter to the caller.
    virtual void remove(NativeView path) = 0;
    // Hastens the folder's names to the disk, where the system needs asking.
    virtual void syncFolder(NativeView folder) = 0;
};

}  // namespace fennelpad::files
