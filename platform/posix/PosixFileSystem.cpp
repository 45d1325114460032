#include "platform/posix/PosixFileSystem.h"

#include "platform/files/FileRules.h"
#include "platform/posix/NativePath.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <new>
#include <stdexcept>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <system_error>
#include <time.h>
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
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // The descriptor is gone afterwards whatever close says, so close is never retried.
    int close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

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

// ---- the primitives of the file rules (platform/files/FileRules.h) ----

using files::FileHandle;
using files::Kind;
using files::NativeView;
using files::Opened;
using files::Outcome;
using files::Result;
using files::SystemError;

Result failed(int error) {
    if (error == ENOSPC || error == EDQUOT) return {Outcome::NoRoom, static_cast<SystemError>(error)};
    if (error == EEXIST) return {Outcome::NameTaken, static_cast<SystemError>(error)};
    return {Outcome::Failed, static_cast<SystemError>(error)};
}

Result doneOr(int status) { return status == 0 ? Result{} : failed(errno); }

int fdOf(FileHandle file) { return static_cast<int>(file); }

// An empty folder is the current one.
std::string folderName(NativeView folder) { return folder.empty() ? std::string(".") : std::string(folder); }

files::Facts factsOf(const struct stat& info) {
    files::Facts facts;
    facts.kind = S_ISREG(info.st_mode)   ? Kind::File
                 : S_ISDIR(info.st_mode) ? Kind::Folder
                 : S_ISLNK(info.st_mode) ? Kind::Link
                                         : Kind::Other;
    facts.links = static_cast<std::uint32_t>(info.st_nlink);
    facts.owner = std::to_string(info.st_uid);
    facts.written = static_cast<std::int64_t>(info.st_mtim.tv_sec);
    facts.permissions = info.st_mode & 07777;
    return facts;
}

void syncFolder(const std::string& folder) {
    Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid()) ::fsync(dir.get());
}

class PosixPrimitives final : public files::Primitives {
public:
    std::string display(NativeView path) override { return std::string(path); }
    std::string reason(SystemError error) override { return std::generic_category().message(static_cast<int>(error)); }
    SystemError code(files::Reason reason) override {
        switch (reason) {
            case files::Reason::IsFolder: return EISDIR;
            case files::Reason::NameTaken: return EEXIST;
            case files::Reason::NoRoom: return ENOSPC;
            case files::Reason::Denied: return EACCES;
        }
        return EINVAL;
    }
    bool isSeparator(char c) override { return c == '/'; }
    std::size_t longestName() override { return NAME_MAX; }
    std::size_t longestPath() override { return PATH_MAX - 1; }
    std::uint64_t randomNumber() override {
        std::uint64_t number = 0;
        if (::getrandom(&number, sizeof number, 0) == static_cast<ssize_t>(sizeof number)) return number;
        // Unique names come from the exclusive create; this only spreads the tries.
        static std::atomic<std::uint64_t> counter{0};
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        return (static_cast<std::uint64_t>(now.tv_nsec) << 20) ^ static_cast<std::uint64_t>(now.tv_sec) ^
               (static_cast<std::uint64_t>(::getpid()) << 40) ^ (++counter * 0x9E3779B97F4A7C15ULL);
    }

    Kind nameKind(NativeView path) override {
        const std::string name(path);
        struct stat info {};
        if (::lstat(name.c_str(), &info) != 0) {
            if (errno == ENOENT || errno == ENOTDIR) return Kind::None;
            fail("cannot look at", name, errno);
        }
        return factsOf(info).kind;
    }

    std::string followLink(NativeView path) override {
        const std::string name(path);
        struct stat link {};
        if (::lstat(name.c_str(), &link) != 0) fail("cannot replace", name, errno);
        // In a sticky folder that everyone may write, the kernel follows a link only for its owner or the
        // folder's; resolving the link here first must not get round that.
        const std::size_t slash = name.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string(".") : name.substr(0, slash + 1);
        struct stat place {};
        if (S_ISLNK(link.st_mode) && ::stat(folder.c_str(), &place) == 0 && (place.st_mode & S_ISVTX) &&
            (place.st_mode & S_IWOTH) && link.st_uid != ::geteuid() && link.st_uid != place.st_uid)
            fail("cannot replace", name, EACCES);
        char* resolved = ::realpath(name.c_str(), nullptr);
        if (resolved == nullptr) fail("cannot replace", name, errno);
        std::string target = resolved;
        std::free(resolved);
        return target;
    }

    files::Facts facts(NativeView path) override {
        const std::string name(path);
        struct stat info {};
        if (::lstat(name.c_str(), &info) != 0) fail("cannot look at", name, errno);
        return factsOf(info);
    }

    files::Facts facts(FileHandle file) override {
        struct stat info {};
        if (::fstat(fdOf(file), &info) != 0)
            throw Failure("cannot look at a new file: " + std::generic_category().message(errno));
        return factsOf(info);
    }

    Result mayWrite(NativeView path) override {
        return doneOr(::faccessat(AT_FDCWD, std::string(path).c_str(), W_OK, AT_EACCESS));
    }

    void listNames(NativeView folder, NativeView prefix, const std::function<void(NativeView)>& each) override {
        DIR* dir = ::opendir(folderName(folder).c_str());
        if (dir == nullptr) return;  // a folder that we may not list keeps what it holds
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name(entry->d_name);
            if (name.substr(0, prefix.size()) == prefix) each(name);
        }
        ::closedir(dir);
    }

    Opened createNew(NativeView path) override {
        const int fd = ::open(std::string(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return {files::kNoFile, failed(errno)};
        return {fd, {}};
    }

    Opened createAnonymous(NativeView folder) override {
        const int fd = ::open(folderName(folder).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0) return {fd, {}};
        const int error = errno;
        if (error == EOPNOTSUPP || error == EISDIR || error == EINVAL)
            return {files::kNoFile, {Outcome::Unsupported, static_cast<SystemError>(error)}};
        return {files::kNoFile, failed(error)};
    }

    Opened openForWriting(NativeView path) override {
        // O_NONBLOCK: a FIFO without a reader fails instead of waiting; the writes themselves must block.
        Descriptor fd(::open(std::string(path).c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
        if (!fd.valid()) return {files::kNoFile, failed(errno)};
        struct stat info {};
        if (::fstat(fd.get(), &info) != 0) return {files::kNoFile, failed(errno)};
        if (!S_ISREG(info.st_mode)) return {files::kNoFile, {Outcome::NotAFile, 0}};
        const int flags = ::fcntl(fd.get(), F_GETFL);
        if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return {files::kNoFile, failed(errno)};
        return {static_cast<FileHandle>(fd.release()), {}};
    }

    Result writeAt(FileHandle file, std::uint64_t offset, std::string_view bytes) override {
        // Single writes stay below what Linux transfers at once, so a short count means a real stop.
        constexpr std::size_t chunk = 1 << 30;
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t written = ::pwrite(fdOf(file), bytes.data() + done, std::min(bytes.size() - done, chunk),
                                             static_cast<off_t>(offset + done));
            if (written < 0) {
                if (errno == EINTR) continue;
                return failed(errno);
            }
            if (written == 0) return failed(EIO);
            done += static_cast<std::size_t>(written);
        }
        return {};
    }

    Result reserve(FileHandle file, std::uint64_t length) override {
        // The length stays, so that a kill after this leaves the old file as it was.
        for (;;) {
            if (::fallocate(fdOf(file), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(length)) == 0) return {};
            const int error = errno;
            if (error == EINTR) continue;
            if (error == EOPNOTSUPP || error == ENOSYS) return {Outcome::Unsupported, static_cast<SystemError>(error)};
            return failed(error);
        }
    }

    Result length(FileHandle file, std::uint64_t& length) override {
        struct stat info {};
        if (::fstat(fdOf(file), &info) != 0) return failed(errno);
        length = static_cast<std::uint64_t>(info.st_size);
        return {};
    }

    Result setLength(FileHandle file, std::uint64_t length) override {
        return doneOr(::ftruncate(fdOf(file), static_cast<off_t>(length)));
    }

    Result flush(FileHandle file) override { return doneOr(::fsync(fdOf(file))); }

    // The descriptor is gone afterwards whatever close says, so close is never retried.
    Result close(FileHandle file) override { return doneOr(::close(fdOf(file))); }

    Result givePermissions(FileHandle file, std::uint32_t permissions) override {
        return doneOr(::fchmod(fdOf(file), static_cast<mode_t>(permissions)));
    }
    // As open(2) gives them with 0666.
    std::uint32_t newFilePermissions() override { return 0666 & ~currentUmask(); }
    std::uint32_t privatePermissions() override { return 0600; }

    // Only root, or the owner for a group it belongs to, can give the new file the old one's owner and group.
    bool giveOwner(FileHandle file, NativeView old) override {
        struct stat made {};
        struct stat was {};
        if (::fstat(fdOf(file), &made) != 0 || ::stat(std::string(old).c_str(), &was) != 0) return false;
        if (made.st_uid == was.st_uid && made.st_gid == was.st_gid) return true;
        return ::fchown(fdOf(file), was.st_uid, was.st_gid) == 0;
    }

    Result replaceName(NativeView from, NativeView to) override {
        if (::rename(std::string(from).c_str(), std::string(to).c_str()) == 0) return {};
        const int error = errno;
        // A sticky folder, a mount point at the name or a security policy may refuse the rename of a file
        // that can still be written.
        if (error == EPERM || error == EACCES || error == EBUSY)
            return {Outcome::Refused, static_cast<SystemError>(error)};
        return failed(error);
    }

    Result moveOver(NativeView from, NativeView to) override {
        return doneOr(::rename(std::string(from).c_str(), std::string(to).c_str()));
    }

    Result moveToNewName(NativeView from, NativeView to) override {
        const std::string source(from);
        const std::string target(to);
        if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return {};
        const int error = errno;
        // A file system without the flag: a second name, made only where none is, then the old one goes.
        if (error == EINVAL || error == ENOSYS) {
            if (::link(source.c_str(), target.c_str()) != 0) return failed(errno);
            ::unlink(source.c_str());
            return {};
        }
        return failed(error);
    }

    Result nameAnonymous(FileHandle file, NativeView to) override {
        const std::string self = "/proc/self/fd/" + std::to_string(fdOf(file));
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, std::string(to).c_str(), AT_SYMLINK_FOLLOW) == 0) return {};
        const int error = errno;
        if (error == ENOENT && ::access("/proc/self/fd", F_OK) != 0)
            return {Outcome::Unsupported, static_cast<SystemError>(error)};
        return failed(error);
    }

    void remove(NativeView path) override { ::unlink(std::string(path).c_str()); }

    void syncFolder(NativeView folder) override { posix::syncFolder(folderName(folder)); }
};

}  // namespace

files::Primitives& posixPrimitives() {
    static PosixPrimitives primitives;
    return primitives;
}

PosixFileSystem::PosixFileSystem() : os_(&posixPrimitives()) {}

PosixFileSystem::PosixFileSystem(files::Primitives& primitives) : os_(&primitives) {}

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

void PosixFileSystem::createNewFile(const std::u16string& path, std::string_view bytes) {
    files::createNewFile(*os_, toNative(path), bytes);
}

void PosixFileSystem::replaceFile(const std::u16string& path, std::string_view bytes) {
    files::replaceFile(*os_, toNative(path), bytes);
}

void PosixFileSystem::writePrivateFile(const std::u16string& path, std::string_view bytes) {
    files::writePrivateFile(*os_, toNative(path), bytes);
}

void PosixFileSystem::removeFile(const std::u16string& path) {
    const std::string native = toNative(path);
    if (::unlink(native.c_str()) != 0 && errno != ENOENT) fail("cannot remove", native, errno);
}

void PosixFileSystem::renameToNewName(const std::u16string& from, const std::u16string& to) {
    files::renameToNewName(*os_, toNative(from), toNative(to));
}

}  // namespace fennelpad::posix
