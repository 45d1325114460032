// The file-system contract suite on the Linux file system, in a fresh folder below the temporary folder.
// Permissions bind only a user without root's override: as root, what runs unprivileged runs in a child that
// has become "nobody", with the folder handed to nobody first. A small disk is a tmpfs mounted in a child's
// own mount namespace, so that the mount ends with the child.
#include "tests/files/FileSystemHarness.h"

#include "platform/posix/NativePath.h"
#include "platform/posix/PosixFileSystem.h"
#include "tests/platform/ChildProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace fennelpad::filetest {
namespace {

using namespace std::string_literals;

// The system counts st_blocks in units of 512 bytes whatever the disk's own block size, so 8
// blocks come out as 4096. A failed fstat gives 0, which leaves ScriptedPrimitives::growth with
// the file's length alone.
std::uint64_t allocatedOf(files::FileHandle file) {
    struct stat info {};
    return ::fstat(static_cast<int>(file), &info) == 0 ? static_cast<std::uint64_t>(info.st_blocks) * 512 : 0;
}

// Undoes what lockFolder did, from the top down: a folder must be open to its owner before its
// entries can be listed or removed. Links are left out because is_directory follows them, and the
// chmod would then reach folders outside the test's own.
void makeRemovable(const std::filesystem::path& folder) {
    ::chmod(folder.c_str(), 0700);
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) makeRemovable(entry.path());
}

class PosixHarness : public Harness {
public:
    // files_ works through script_, so script_ has to be declared, and thus built, first.
    PosixHarness() : script_(posix::posixPrimitives(), allocatedOf), files_(script_) {
        std::string pattern = (std::filesystem::temp_directory_path() / "fennelpad-files-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in the buffer itself, so afterwards pattern
        // is the real path.
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make the test's folder");
        folder_ = pattern;
    }
    ~PosixHarness() override {
        std::error_code ignored;
        // Without this, remove_all could not take files out of a folder left at 0555. Errors go
        // into `ignored`, since a destructor must not throw.
        makeRemovable(folder_);
        std::filesystem::remove_all(folder_, ignored);
    }

    platform::FileSystem& files() override { return files_; }
    ScriptedPrimitives& script() override { return script_; }
    std::u16string path(const std::string& name) override { return posix::fromNative(native(name)); }
    files::NativePath native(const std::string& name) override { return folder_ + "/" + name; }
    bool namesIgnoreCase() override { return false; }
    std::size_t longestName() override { return NAME_MAX; }

    void put(const std::string& name, const std::string& bytes) override {
        // The stream is a temporary, so the bytes are written out and the file closed before the
        // chmod. Truncating a file that exists keeps its inode, and so its identity().
        std::ofstream(native(name), std::ios::binary | std::ios::trunc) << bytes;
        // Sets the mode outright, so that the umask of whoever runs the tests has no say in it.
        EXPECT_EQ(::chmod(native(name).c_str(), 0644), 0) << name;
    }
    std::string read(const std::string& name) override {
        std::ifstream in(native(name), std::ios::binary);
        if (!in) return "<missing>";
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    void makeFolder(const std::string& name) override {
        EXPECT_EQ(::mkdir(native(name).c_str(), 0755), 0) << name << ": " << std::strerror(errno);
    }
    std::set<std::string> entries(const std::string& folder) override {
        std::set<std::string> names;
        // Throws where the folder is missing, so a mistyped name does not pass for an empty
        // folder.
        for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? folder_ : native(folder)))
            names.insert(entry.path().filename().string());
        return names;
    }
    std::string identity(const std::string& name) override {
        struct stat info {};
        // lstat looks at the name itself, so a link has an identity apart from its target's, while
        // two hard links to one file give the same text.
        if (::lstat(native(name).c_str(), &info) != 0) return "<missing>";
        return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
    }
    void makeHardLink(const std::string& name, const std::string& existing) override {
        EXPECT_EQ(::link(native(existing).c_str(), native(name).c_str()), 0) << name << ": " << std::strerror(errno);
    }
    // The target is stored as it stands and need not exist. A link here has no folder kind, so the
    // last argument goes unused.
    bool makeSymlink(const std::string& name, const std::string& target, bool) override {
        return ::symlink(target.c_str(), native(name).c_str()) == 0;
    }
    bool isSymlink(const std::string& name) override {
        struct stat info {};
        return ::lstat(native(name).c_str(), &info) == 0 && S_ISLNK(info.st_mode);
    }
    std::string permissions(const std::string& name) override {
        struct stat info {};
        if (::stat(native(name).c_str(), &info) != 0) return "<missing>";
        std::ostringstream out;
        // The mask drops the file type and keeps the permission, set-id and sticky bits: 0100644
        // becomes "644". stat follows a link, so the answer is about its target.
        out << std::oct << (info.st_mode & 07777);
        return out.str();
    }
    void giveUnusualPermissions(const std::string& name) override {
        EXPECT_EQ(::chmod(native(name).c_str(), 0604), 0) << name;
    }
    void age(const std::string& name, int seconds) override {
        timespec times[2];
        ::clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec -= seconds;
        times[1] = times[0];
        // Sets access and write time alike, and on a link the link's own times rather than its
        // target's.
        EXPECT_EQ(::utimensat(AT_FDCWD, native(name).c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << name;
    }
    // Making or renaming an entry needs write permission on the folder, while writing an existing
    // file is decided by that file's own mode.
    void lockFolder(const std::string& name) override { EXPECT_EQ(::chmod(native(name).c_str(), 0555), 0) << name; }

    std::string unprivileged(const std::function<std::string()>& body) override {
        // Only the returned string comes back from the child; whatever else the body changes in
        // memory is lost with it. A failed drop returns its reason in place of the body's answer.
        return test::inChild([&] { return dropPrivileges(folder_) ? body() : dropped_; });
    }

    std::string onSmallDisk(const std::string& name, std::uint64_t bytes, const std::function<void()>& setup,
                            const std::function<std::string()>& body, bool asOrdinaryUser) override {
        missing_.clear();
        const std::string folder = native(name);
        std::filesystem::create_directory(folder);
        const std::string said = test::inChild([&] {
            const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
            // The order matters: the mounts are made private before the tmpfs goes up, or a shared
            // mount would carry it back to the parent's namespace. The first failing call ends the
            // chain, so errno is that call's.
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0)
                return "cannot mount a small disk: "s + std::strerror(errno);
            // Runs before privileges are dropped and after the mount, so its files land on the
            // small disk and dropPrivileges hands them to nobody with the rest of the tree.
            setup();
            if (asOrdinaryUser && !dropPrivileges(folder_)) return dropped_;
            return body();
        });
        // Set here in the parent, because an assignment in the child would not reach this object.
        // The prefix has to match the text the child returns above.
        if (said.rfind("cannot mount", 0) == 0) missing_ = said;
        return said;
    }
    std::string smallDiskMissing() override { return missing_; }

private:
    // Becomes nobody where this runs as root, handing the tree to nobody first; false with the reason in
    // dropped_ where it cannot.
    bool dropPrivileges(const std::string& tree) {
        if (::geteuid() != 0) return true;
        const std::optional<test::Account> nobody = test::nobody();
        if (!nobody) {
            dropped_ = "running as root and there is no user \"nobody\" to drop to";
            return false;
        }
        // The tree changes hands while this is still root, as nobody could not do it later. The
        // iterator does not yield the tree's own folder, hence the separate call, and lchown
        // leaves the targets of links alone.
        std::error_code ignored;
        ::lchown(tree.c_str(), nobody->uid, nobody->gid);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(tree, ignored))
            ::lchown(entry.path().c_str(), nobody->uid, nobody->gid);
        // An empty answer means the change of user worked; otherwise it is the reason.
        dropped_ = test::become(*nobody);
        return dropped_.empty();
    }

    ScriptedPrimitives script_;
    posix::PosixFileSystem files_;
    std::string folder_;
    std::string missing_;
    std::string dropped_;
};

}  // namespace

std::unique_ptr<Harness> makeHarness() { return std::make_unique<PosixHarness>(); }

}  // namespace fennelpad::filetest
