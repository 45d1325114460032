#include "platform/posix/PosixFileSystem.h"

#include "platform/posix/NativePath.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/types.h>
#include <system_error>
#include <unistd.h>

namespace fennelpad::posix {

namespace {

using platform::Failure;

[[noreturn]] void fail(const char* what, const std::string& path, int error) {
    throw Failure(std::string(what) + " \"" + path + "\": " + std::generic_category().message(error));
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // The descriptor is gone afterwards whatever close says, so close is never retried.
    int close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

void writeAll(int fd, std::string_view bytes, const std::string& path) {
    // Single writes stay below what Linux transfers at once, so a short count means a real stop.
    constexpr std::size_t chunk = 1 << 30;
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left < chunk ? left : chunk);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("cannot write", path, errno);
        }
        if (written == 0) {
            fail("cannot write", path, EIO);
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

// Files are opened with O_NONBLOCK so that a FIFO without a reader fails instead of waiting; the
// writes themselves must block.
void clearNonblocking(int fd, const std::string& path) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        fail("cannot open", path, errno);
    }
}

mode_t currentUmask() {
    // Reading the mask through umask() means setting it for a moment, which another thread creating
    // a file would see; the kernel reports it without that since Linux 4.7.
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status)) {
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        }
        std::fclose(status);
        if (found) {
            return static_cast<mode_t>(mask);
        }
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

std::string readUpTo(const std::string& native, std::uintmax_t limit) {
    // Without O_NONBLOCK opening a FIFO would wait for a writer; it is refused below anyway.
    Descriptor fd(::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) {
        fail("cannot open", native, errno);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        fail("cannot look at", native, errno);
    }
    if (S_ISDIR(info.st_mode)) {
        fail("cannot read", native, EISDIR);
    }
    if (!S_ISREG(info.st_mode)) {
        throw Failure("cannot read \"" + native + "\": not a regular file");
    }

    const auto length = std::min(static_cast<std::uintmax_t>(info.st_size), limit);
    std::string buffer;
    try {
        if (length > buffer.max_size()) {
            throw std::length_error("file length");
        }
        buffer.resize(static_cast<std::size_t>(length));
    } catch (const std::bad_alloc&) {
        throw Failure("cannot read \"" + native + "\": " + std::to_string(length) + " bytes do not fit in memory");
    } catch (const std::length_error&) {
        throw Failure("cannot read \"" + native + "\": " + std::to_string(length) + " bytes do not fit in memory");
    }

    std::size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t got = ::read(fd.get(), buffer.data() + done, buffer.size() - done);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("cannot read", native, errno);
        }
        if (got == 0) {
            break;  // the file was cut short since fstat
        }
        done += static_cast<std::size_t>(got);
    }
    buffer.resize(done);
    // Nothing is lost when closing a descriptor that was only read fails.
    fd.close();
    return buffer;
}

// ---- replacing a file ----

// A temporary file is named after its target, ".memo.fennelpad-" and mkstemp's six letters or digits,
// so that one left by a killed save can be told from every other file.
constexpr std::string_view kTemporaryMark = ".fennelpad-";
constexpr std::size_t kRandomLength = 6;
constexpr std::size_t kTemporaryExtra = 1 + kTemporaryMark.size() + kRandomLength;

bool isContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The temporary's name must fit wherever the target's does: within NAME_MAX, and its whole path within
// PATH_MAX, so a long target name is shortened in it.
std::string temporaryPrefix(std::size_t folderLength, std::string_view name) {
    constexpr std::size_t pathRoom = PATH_MAX - 1 - kTemporaryExtra;
    std::size_t keep = std::min(name.size(), std::size_t(NAME_MAX) - kTemporaryExtra);
    keep = folderLength >= pathRoom ? 0 : std::min(keep, pathRoom - folderLength);
    // A cut between characters, for the file systems that refuse a name that is not UTF-8.
    for (int back = 0; back < 3 && keep > 0 && keep < name.size() && isContinuation(name[keep]); ++back) {
        --keep;
    }
    // Appended piece by piece: the concatenation of temporaries draws a false -Wrestrict from GCC 12.
    std::string prefix;
    prefix.reserve(1 + keep + kTemporaryMark.size());
    prefix += '.';
    prefix.append(name.substr(0, keep));
    prefix.append(kTemporaryMark);
    return prefix;
}

bool isTemporaryName(std::string_view entry, std::string_view prefix) {
    return entry.size() == prefix.size() + kRandomLength && entry.substr(0, prefix.size()) == prefix &&
           std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(prefix.size()), entry.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
           });
}

// A save that was killed leaves its temporary file behind; the next save of the same file removes it.
// Only a regular file with that exact name, one link and our owner counts, so no file of the user's is
// ever taken for one. Whether its maker still runs cannot be told from the file (a process number
// would mean nothing to another machine sharing the folder), so age decides: a live save writes its
// temporary from the moment it makes it until the flush just before its rename, and even a flush on a
// very busy disk ends within minutes, so one last written more than ten minutes before the temporary
// this save just made is left over. Comparing with that new file's time rather than our clock keeps
// the rule sound on a file server whose clock differs from ours.
constexpr time_t kStaleSeconds = 600;

void removeStaleTemporaries(const std::string& folder, std::string_view prefix, std::string_view own,
                            const struct stat& fresh) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return;  // a folder that we may not list keeps what it holds
    }
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name == own || !isTemporaryName(name, prefix)) {
            continue;
        }
        struct stat info {};
        if (::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) ||
            info.st_uid != fresh.st_uid || info.st_nlink != 1 ||
            info.st_mtim.tv_sec + kStaleSeconds >= fresh.st_mtim.tv_sec) {
            continue;
        }
        ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::closedir(dir);
}

void syncFolder(const std::string& folder) {
    Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid()) ::fsync(dir.get());
}

[[noreturn]] void nameTaken(const char* what, const std::string& path, int error) {
    throw platform::NameTaken(std::string(what) + " \"" + path + "\": " + std::generic_category().message(error));
}

// A new file beside a target, under the temporary name that marks it as ours (mkostemp makes it readable
// and writable by its owner alone). It goes with this object unless it took the target's name.
class Temporary {
public:
    explicit Temporary(const std::string& target)
        : folderPrefix_(target.substr(0, target.rfind('/') + 1)),
          prefix_(temporaryPrefix(folderPrefix_.size(), std::string_view(target).substr(folderPrefix_.size()))),
          path_(folderPrefix_ + prefix_ + std::string(kRandomLength, 'X')),
          fd_(::mkostemp(path_.data(), O_CLOEXEC)),
          created_(fd_.valid()),
          error_(created_ ? 0 : errno) {}
    ~Temporary() { discard(); }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    bool made() const { return created_; }
    int error() const { return error_; }  // why it could not be made
    Descriptor& fd() { return fd_; }
    const std::string& path() const { return path_; }
    std::string folder() const { return folderPrefix_.empty() ? std::string(".") : folderPrefix_; }

    // Removes what killed saves of the same target left; returns this file's status, which tells whose
    // and how old those may be.
    struct stat removeStale() {
        struct stat made {};
        if (::fstat(fd_.get(), &made) != 0) fail("cannot look at", path_, errno);
        removeStaleTemporaries(folder(), prefix_, std::string_view(path_).substr(folderPrefix_.size()), made);
        return made;
    }
    // It has taken the target's name.
    void keep() { kept_ = true; }
    void discard() {
        if (fd_.valid()) fd_.close();
        if (created_ && !kept_ && !discarded_) ::unlink(path_.c_str());
        discarded_ = true;
    }

private:
    std::string folderPrefix_;
    std::string prefix_;
    std::string path_;
    Descriptor fd_;
    bool created_;
    int error_;
    bool kept_ = false;
    bool discarded_ = false;
};

// Every name of the file and its owner, group and permissions stay. The room for the new bytes is
// reserved first, without cutting the old file short, so that a full disk refuses the write while the
// old file is still whole; only then is it written from the start and cut to its new length.
void writeInPlace(const std::string& target, std::string_view bytes) {
    Descriptor fd(::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) {
        fail("cannot open", target, errno);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        fail("cannot look at", target, errno);
    }
    if (!S_ISREG(info.st_mode)) {
        throw Failure("cannot replace \"" + target + "\": not a regular file");
    }
    clearNonblocking(fd.get(), target);
    if (!bytes.empty()) {
        const int reserved = ::posix_fallocate(fd.get(), 0, static_cast<off_t>(bytes.size()));
        if (reserved != 0) {
            fail("cannot make room for", target, reserved);
        }
    }
    writeAll(fd.get(), bytes, target);
    if (::ftruncate(fd.get(), static_cast<off_t>(bytes.size())) != 0 || ::fsync(fd.get()) != 0 || fd.close() != 0) {
        fail("cannot write", target, errno);
    }
}

}  // namespace

char16_t PosixFileSystem::separator() const { return u'/'; }

namespace {
// What stat(2) or lstat(2) says the path is; nothing there (also below a file) is None.
platform::EntryKind kindOf(const std::u16string& path, int (*look)(const char*, struct stat*)) {
    const std::string native = toNative(path);
    struct stat info {};
    if (look(native.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return platform::EntryKind::None;
        fail("cannot look at", native, errno);
    }
    return S_ISDIR(info.st_mode) ? platform::EntryKind::Folder : platform::EntryKind::File;
}
}  // namespace

platform::EntryKind PosixFileSystem::entryKind(const std::u16string& path) { return kindOf(path, ::stat); }

platform::EntryKind PosixFileSystem::nameKind(const std::u16string& path) { return kindOf(path, ::lstat); }

void PosixFileSystem::createFolder(const std::u16string& path) {
    const std::string native = toNative(path);
    if (::mkdir(native.c_str(), 0777) != 0) {
        fail("cannot create the folder", native, errno);
    }
}

bool PosixFileSystem::canWrite(const std::u16string& path) {
    const std::string native = toNative(path);
    return ::faccessat(AT_FDCWD, native.c_str(), W_OK, AT_EACCESS) == 0;
}

bool PosixFileSystem::ownedByUser(const std::u16string& path) {
    const std::string native = toNative(path);
    struct stat info {};
    if (::lstat(native.c_str(), &info) != 0) return errno == ENOENT || errno == ENOTDIR;
    return info.st_uid == ::geteuid();
}

bool PosixFileSystem::writableByEveryone(const std::u16string& path) {
    const std::string native = toNative(path);
    struct stat info {};
    return ::stat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & S_IWOTH) != 0;
}

std::uint64_t PosixFileSystem::fileLength(const std::u16string& path) {
    const std::string native = toNative(path);
    struct stat info {};
    if (::stat(native.c_str(), &info) != 0) {
        fail("cannot look at", native, errno);
    }
    if (S_ISDIR(info.st_mode)) {
        fail("cannot take the length of", native, EISDIR);
    }
    return static_cast<std::uint64_t>(info.st_size);
}

std::string PosixFileSystem::readAll(const std::u16string& path) { return readUpTo(toNative(path), UINTMAX_MAX); }

std::string PosixFileSystem::readStart(const std::u16string& path, std::size_t maxBytes) {
    return readUpTo(toNative(path), maxBytes);
}

void PosixFileSystem::writeFile(const std::u16string& path, std::string_view bytes) {
    const std::string native = toNative(path);
    Descriptor fd(::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666));
    if (!fd.valid()) {
        fail("cannot open", native, errno);
    }
    clearNonblocking(fd.get(), native);
    writeAll(fd.get(), bytes, native);
    if (fd.close() != 0) {
        fail("cannot write", native, errno);
    }
}

namespace {

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

// What a replace writes to: the file a symbolic link points to, or the name itself.
struct ReplaceTarget {
    std::string path;
    struct stat old {};
    bool exists = true;
};

ReplaceTarget resolveTarget(std::string path) {
    ReplaceTarget target{std::move(path)};
    if (::lstat(target.path.c_str(), &target.old) != 0) {
        if (errno != ENOENT) fail("cannot replace", target.path, errno);
        target.exists = false;
    } else if (S_ISLNK(target.old.st_mode)) {
        // In a sticky folder that everyone may write, the kernel follows a link only for its owner or the
        // folder's; resolving the link here first must not get round that.
        const std::string folder = folderOf(target.path);
        struct stat place {};
        if (::stat(folder.c_str(), &place) == 0 && (place.st_mode & S_ISVTX) && (place.st_mode & S_IWOTH) &&
            target.old.st_uid != ::geteuid() && target.old.st_uid != place.st_uid)
            fail("cannot replace", target.path, EACCES);
        // Renaming onto the link would put a plain file in its place.
        char* resolved = ::realpath(target.path.c_str(), nullptr);
        if (resolved == nullptr) fail("cannot replace", target.path, errno);
        target.path = resolved;
        std::free(resolved);
        if (::stat(target.path.c_str(), &target.old) != 0) fail("cannot replace", target.path, errno);
    }
    return target;
}

// The permissions the new file gets; refuses what may not be replaced.
mode_t replacementMode(const ReplaceTarget& target) {
    if (!target.exists) return 0666 & ~currentUmask();
    if (S_ISDIR(target.old.st_mode)) fail("cannot replace", target.path, EISDIR);
    if (!S_ISREG(target.old.st_mode)) throw Failure("cannot replace \"" + target.path + "\": not a regular file");
    // rename needs only the folder to be writable; a file we may not write stays as it is.
    if (::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0) fail("cannot replace", target.path, errno);
    return target.old.st_mode & 07777;
}

// A rename would leave the file's other names with the old text; and only root, or the owner for a
// group it belongs to, can give the new file the old one's owner and group.
bool renameWouldChangeTheFile(const ReplaceTarget& target, int fd, const struct stat& made) {
    if (!target.exists) return false;
    if (target.old.st_nlink > 1) return true;
    const bool otherOwner = made.st_uid != target.old.st_uid || made.st_gid != target.old.st_gid;
    return otherOwner && ::fchown(fd, target.old.st_uid, target.old.st_gid) != 0;
}

// Writes the temporary, flushes it and renames it over the target. False when the rename was refused
// in a way that writing in place can still get round.
bool writeAndRename(Descriptor& fd, const std::string& temporary, const ReplaceTarget& target, mode_t mode,
                    std::string_view bytes) {
    if (::fchmod(fd.get(), mode) != 0) fail("cannot set the permissions for", target.path, errno);
    writeAll(fd.get(), bytes, target.path);
    if (::fsync(fd.get()) != 0) fail("cannot write", target.path, errno);
    if (fd.close() != 0) fail("cannot write", target.path, errno);
    if (::rename(temporary.c_str(), target.path.c_str()) == 0) return true;
    const int error = errno;
    // A sticky folder, a mount point at the name or a security policy may refuse the rename of a file
    // that can still be written.
    if (!target.exists || (error != EPERM && error != EACCES && error != EBUSY))
        fail("cannot replace", target.path, error);
    return false;
}

}  // namespace

void PosixFileSystem::replaceFile(const std::u16string& path, std::string_view bytes) {
    const ReplaceTarget target = resolveTarget(toNative(path));
    const mode_t mode = replacementMode(target);

    Temporary temporary(target.path);
    if (!temporary.made()) {
        // A folder we may not write can still hold a file we may. On a full disk, though, writing in
        // place could cut the old file short and then fail.
        const int error = temporary.error();
        if (!target.exists || error == ENOSPC || error == EDQUOT)
            fail("cannot create a file beside", target.path, error);
        writeInPlace(target.path, bytes);
        return;
    }
    const struct stat made = temporary.removeStale();
    if (renameWouldChangeTheFile(target, temporary.fd().get(), made) ||
        !writeAndRename(temporary.fd(), temporary.path(), target, mode, bytes)) {
        temporary.discard();
        writeInPlace(target.path, bytes);
        return;
    }
    temporary.keep();
    // The rename is done and the data is safe in the file; syncing the folder only hastens the new
    // name to the disk, and some file systems cannot sync a folder at all.
    syncFolder(temporary.folder());
}

void PosixFileSystem::writePrivateFile(const std::u16string& path, std::string_view bytes) {
    const std::string native = toNative(path);
    Temporary temporary(native);
    if (!temporary.made()) fail("cannot create a file beside", native, temporary.error());
    temporary.removeStale();
    Descriptor& fd = temporary.fd();
    if (::fchmod(fd.get(), 0600) != 0) fail("cannot set the permissions for", temporary.path(), errno);
    writeAll(fd.get(), bytes, temporary.path());
    if (::fsync(fd.get()) != 0 || fd.close() != 0) fail("cannot write", temporary.path(), errno);
    // A link at the name is replaced, never followed.
    if (::rename(temporary.path().c_str(), native.c_str()) != 0) fail("cannot replace", native, errno);
    temporary.keep();
    syncFolder(temporary.folder());
}

void PosixFileSystem::removeFile(const std::u16string& path) {
    const std::string native = toNative(path);
    if (::unlink(native.c_str()) != 0 && errno != ENOENT) fail("cannot remove", native, errno);
}

void PosixFileSystem::renameToNewName(const std::u16string& from, const std::u16string& to) {
    const std::string source = toNative(from);
    const std::string target = toNative(to);
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
        int error = errno;
        // A file system without the flag: a second name, made only where none is, then the old one goes.
        if (error == EINVAL || error == ENOSYS) {
            if (::link(source.c_str(), target.c_str()) == 0) {
                ::unlink(source.c_str());
                syncFolder(folderOf(target));
                return;
            }
            error = errno;
        }
        if (error == EEXIST) nameTaken("cannot rename to", target, error);
        fail("cannot rename", source, error);
    }
    syncFolder(folderOf(target));
}

namespace {

// The new file's permissions, as open(2) would give it with 0666.
mode_t newFileMode() { return 0666 & ~currentUmask(); }

// Gives the written file `fd` the name `native`; false where the kernel has no O_TMPFILE link for it.
bool linkAnonymous(int fd, const std::string& native) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, native.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    const int error = errno;
    if (error == EEXIST) nameTaken("cannot create", native, error);
    if (error == ENOENT && ::access("/proc/self/fd", F_OK) != 0) return false;
    fail("cannot create", native, error);
}

void flushAll(Descriptor& fd, std::string_view bytes, const std::string& native) {
    writeAll(fd.get(), bytes, native);
    if (::fsync(fd.get()) != 0) fail("cannot write", native, errno);
}

}  // namespace

// The bytes go into a file without a name (O_TMPFILE) or, where the file system has none, under a
// temporary name; the file gets its name only once it is whole and on the disk, and link(2) never takes
// a name that anything holds, a dangling link included. A failure or a kill leaves no file behind.
void PosixFileSystem::createNewFile(const std::u16string& path, std::string_view bytes) {
    const std::string native = toNative(path);
    const std::string folder = folderOf(native);
    struct stat existing {};
    if (::lstat(native.c_str(), &existing) == 0) nameTaken("cannot create", native, EEXIST);
    {
        Descriptor fd(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
        if (fd.valid()) {
            flushAll(fd, bytes, native);
            if (linkAnonymous(fd.get(), native)) {
                if (fd.close() != 0) fail("cannot write", native, errno);
                syncFolder(folder);
                return;
            }
        } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            fail("cannot create", native, errno);
        }
    }
    Temporary temporary(native);
    if (!temporary.made()) fail("cannot create", native, temporary.error());
    temporary.removeStale();
    if (::fchmod(temporary.fd().get(), newFileMode()) != 0) fail("cannot set the permissions for", native, errno);
    flushAll(temporary.fd(), bytes, native);
    if (temporary.fd().close() != 0) fail("cannot write", native, errno);
    // The temporary name goes with `temporary` either way: the file keeps the new one.
    if (::link(temporary.path().c_str(), native.c_str()) != 0) {
        if (errno == EEXIST) nameTaken("cannot create", native, errno);
        fail("cannot create", native, errno);
    }
    temporary.discard();
    syncFolder(folder);
}

}  // namespace fennelpad::posix
