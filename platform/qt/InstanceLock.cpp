#include "platform/qt/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

namespace fennelpad::qt {

using platform::InstanceLockState;

namespace {

class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    explicit operator bool() const { return fd_ >= 0; }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_ = -1;
};

// Not inherited by the programs the instance starts (the file browser, the web browser), which would
// otherwise keep its lock after it ended.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// A folder itself (the descriptor was opened without following a link) that the user owns and no one
// else may open or write: no other user can then lock it or put anything in it. Asked of the open
// folder, so that what is checked is what is locked.
bool ownedPrivately(const Descriptor& folder, uid_t user) {
    struct stat info {};
    return folder && ::fstat(folder.get(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == user &&
           (info.st_mode & (S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH)) == 0;
}

// The folder `name` in `parent`, made where it is missing; none unless it is the user's alone.
Descriptor privateFolderIn(const Descriptor& parent, const std::string& name, uid_t user) {
    if (!parent) return Descriptor();
    ::mkdirat(parent.get(), name.c_str(), 0700);
    Descriptor folder(::openat(parent.get(), name.c_str(), kFolderFlags));
    return ownedPrivately(folder, user) ? std::move(folder) : Descriptor();
}

struct LockFolder {
    Descriptor folder;
    std::string path;
};

// The program's folder in the runtime folder that the login manager gives each user, and its folder in
// /tmp; each only while no other user controls it. An instance locks both, and a start meets an instance
// in either: the runtime folder may come (at a login, or when a start names it in XDG_RUNTIME_DIR and Qt
// makes it) or go (at the last logout) between two starts, and another user may have made the folder in
// /tmp first, but not the runtime folder.
std::vector<LockFolder> lockFolders() {
    const uid_t user = ::geteuid();
    std::vector<LockFolder> folders;
    const std::string runtimePath = "/run/user/" + std::to_string(user);
    const Descriptor runtime(::open(runtimePath.c_str(), kFolderFlags));
    if (ownedPrivately(runtime, user)) {
        if (Descriptor own = privateFolderIn(runtime, "fennelpad", user))
            folders.push_back({std::move(own), runtimePath + "/fennelpad"});
    }
    const std::string name = "fennelpad-" + std::to_string(user);
    const Descriptor temporary(::open("/tmp", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (Descriptor own = privateFolderIn(temporary, name, user)) folders.push_back({std::move(own), "/tmp/" + name});
    return folders;
}

}  // namespace

InstanceLockState takeInstanceLock() {
    std::vector<LockFolder> folders = lockFolders();
    bool taken = false;
    for (LockFolder& place : folders) {
        if (::flock(place.folder.get(), LOCK_EX | LOCK_NB) == 0) {
            taken = true;
        } else if (errno == EWOULDBLOCK) {
            return InstanceLockState::HeldByAnother;  // the locks taken so far go with their descriptors
        } else {
            place.folder = Descriptor();
        }
    }
    if (!taken) return InstanceLockState::NotToBeHad;
    // Kept open until the process ends; the kernel lets go of the locks then, however it ends.
    for (LockFolder& place : folders) place.folder.release();
    return InstanceLockState::Taken;
}

QString instanceLockFolder() {
    const std::vector<LockFolder> folders = lockFolders();
    return folders.empty() ? QString() : QString::fromStdString(folders.front().path);
}

}  // namespace fennelpad::qt
