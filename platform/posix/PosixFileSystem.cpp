#include "platform/posix/PosixFileSystem.h"

#include "platform/utf8/Utf8.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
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

// The operating system takes UTF-8; a path that has no UTF-8 form, or that would be cut short at a
// NUL, must not silently name some other file.
std::string toNative(const std::u16string& path) {
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char16_t c = path[i];
        if (c == 0) throw Failure("the path contains a NUL character");
        if (c >= 0xD800 && c <= 0xDFFF) {
            const bool pair = c <= 0xDBFF && i + 1 < path.size() && path[i + 1] >= 0xDC00 && path[i + 1] <= 0xDFFF;
            if (!pair) throw Failure("the path contains a lone surrogate");
            ++i;
        }
    }
    return utf8::toUtf8(path);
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

}  // namespace

char16_t PosixFileSystem::separator() const {
    return u'/';
}

platform::EntryKind PosixFileSystem::entryKind(const std::u16string& path) {
    const std::string native = toNative(path);
    struct stat info {};
    if (::stat(native.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return platform::EntryKind::None;
        }
        fail("cannot look at", native, errno);
    }
    return S_ISDIR(info.st_mode) ? platform::EntryKind::Folder : platform::EntryKind::File;
}

void PosixFileSystem::createFolder(const std::u16string& path) {
    const std::string native = toNative(path);
    if (::mkdir(native.c_str(), 0777) != 0) {
        fail("cannot create the folder", native, errno);
    }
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

std::string PosixFileSystem::readAll(const std::u16string& path) {
    const std::string native = toNative(path);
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

    const auto length = static_cast<std::uintmax_t>(info.st_size);
    std::string buffer;
    try {
        if (length > buffer.max_size()) {
            throw std::length_error("file length");
        }
        buffer.resize(static_cast<std::size_t>(length));
    } catch (const std::bad_alloc&) {
        throw Failure("cannot read \"" + native + "\": " + std::to_string(length) +
                      " bytes do not fit in memory");
    } catch (const std::length_error&) {
        throw Failure("cannot read \"" + native + "\": " + std::to_string(length) +
                      " bytes do not fit in memory");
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

void PosixFileSystem::writeFile(const std::u16string& path, std::string_view bytes) {
    const std::string native = toNative(path);
    // O_NONBLOCK turns a FIFO without a reader into a failure instead of a wait.
    Descriptor fd(::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666));
    if (!fd.valid()) {
        fail("cannot open", native, errno);
    }
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        fail("cannot open", native, errno);
    }
    writeAll(fd.get(), bytes, native);
    if (fd.close() != 0) {
        fail("cannot write", native, errno);
    }
}

void PosixFileSystem::replaceFile(const std::u16string& path, std::string_view bytes) {
    std::string target = toNative(path);
    struct stat old {};
    bool exists = true;
    if (::lstat(target.c_str(), &old) != 0) {
        if (errno != ENOENT) {
            fail("cannot replace", target, errno);
        }
        exists = false;
    } else if (S_ISLNK(old.st_mode)) {
        // Renaming onto the link would put a plain file in its place.
        char* resolved = ::realpath(target.c_str(), nullptr);
        if (resolved == nullptr) {
            fail("cannot replace", target, errno);
        }
        target = resolved;
        std::free(resolved);
        if (::stat(target.c_str(), &old) != 0) {
            fail("cannot replace", target, errno);
        }
    }

    mode_t mode = 0;
    if (exists) {
        if (S_ISDIR(old.st_mode)) {
            fail("cannot replace", target, EISDIR);
        }
        if (!S_ISREG(old.st_mode)) {
            throw Failure("cannot replace \"" + target + "\": not a regular file");
        }
        // rename needs only the folder to be writable; a file we may not write stays as it is.
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
            fail("cannot replace", target, errno);
        }
        mode = old.st_mode & 07777;
    } else {
        mode = 0666 & ~currentUmask();
    }

    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
    std::string temporary = (slash == std::string::npos ? std::string() : folder) + ".fennelpad-XXXXXX";
    Descriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd.valid()) {
        fail("cannot create a file beside", target, errno);
    }
    try {
        if (exists && ::fchown(fd.get(), old.st_uid, old.st_gid) != 0) {
            // Only root or a member of the file's group may keep its owner or group; others make
            // the new file their own, as any editor that saves by replacing does.
        }
        if (::fchmod(fd.get(), mode) != 0) {
            fail("cannot set the permissions for", target, errno);
        }
        writeAll(fd.get(), bytes, target);
        if (::fsync(fd.get()) != 0) {
            fail("cannot write", target, errno);
        }
        if (fd.close() != 0) {
            fail("cannot write", target, errno);
        }
        if (::rename(temporary.c_str(), target.c_str()) != 0) {
            fail("cannot replace", target, errno);
        }
    } catch (...) {
        if (fd.valid()) {
            fd.close();
        }
        ::unlink(temporary.c_str());
        throw;
    }

    // The rename is done and the data is safe in the file; syncing the folder only hastens the new
    // name to the disk, and some file systems cannot sync a folder at all.
    Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid()) {
        ::fsync(dir.get());
    }
}

}  // namespace fennelpad::posix
