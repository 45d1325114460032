#include "platform/posix/PosixFileSystem.h"

#include "ChildProcess.h"
#include "platform/posix/NativePath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::string_literals;
using fennelpad::platform::EntryKind;
using fennelpad::platform::Failure;
using fennelpad::platform::NameTaken;
using fennelpad::posix::fromNative;
using fennelpad::posix::PosixFileSystem;
using fennelpad::test::inChild;

// ---- what happened, as text, so that a child process can report it the same way ----

template <typename Action>
std::string outcome(Action&& action) {
    try {
        action();
    } catch (const NameTaken& taken) {
        return "NameTaken: "s + taken.what();
    } catch (const Failure& failure) {
        return "Failure: "s + failure.what();
    } catch (const std::exception& other) {
        return "other exception: "s + other.what();
    }
    return "no failure";
}

// A Failure other than NameTaken.
::testing::AssertionResult failsWith(const std::string& what, const std::string& reason) {
    if (what.rfind("Failure: ", 0) == 0 && what.find(reason) != std::string::npos) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "expected a Failure saying \"" << reason << "\", got: " << what;
}

::testing::AssertionResult isTaken(const std::string& what) {
    if (what.rfind("NameTaken: ", 0) == 0) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "expected NameTaken, got: " << what;
}

std::string reasonOf(int error) { return std::strerror(error); }

// ---- files on disk, read and made without the code under test ----

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void put(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

struct stat statusOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
}

mode_t modeOf(const std::string& path) { return statusOf(path).st_mode & 07777; }

std::u16string widen(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::string bytesOfEveryValue() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) {
        bytes += static_cast<char>(i);
    }
    return bytes + "\r\n" + bytes;
}

// Text for test output, with every byte that is not printable ASCII in hex.
std::string printable(const std::string& bytes) {
    std::string out;
    for (const unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old_); }

private:
    mode_t old_;
};

std::set<std::string> entriesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Every name below the folder, so that a temporary file left anywhere shows.
std::set<std::string> treeOf(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        names.insert(entry.path().lexically_relative(folder).string());
    }
    return names;
}

void setAge(const std::string& path, time_t seconds) {
    timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// ---- the fixture: a fresh folder per test ----

void makeRemovable(const std::filesystem::path& folder) {
    ::chmod(folder.c_str(), 0700);
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
        if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) {
            makeRemovable(entry.path());
        }
    }
}

class PosixFileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "fennelpad-posix-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
        folder_ = pattern;
        ASSERT_TRUE(std::all_of(folder_.begin(), folder_.end(), [](unsigned char c) { return c < 0x80; }))
            << "the temporary folder's path must be ASCII here: " << folder_;
    }

    void TearDown() override {
        if (!folder_.empty()) {
            makeRemovable(folder_);
            std::filesystem::remove_all(folder_);
        }
    }

    std::string native(const std::string& name) const { return folder_ + "/" + name; }
    std::u16string path(const std::u16string& name) const { return widen(folder_) + u"/" + name; }
    // A name given as the bytes it has on disk.
    std::u16string pathOfBytes(const std::string& name) const { return fromNative(native(name)); }

    // The names in the folder, which also shows any temporary file left behind.
    std::set<std::string> entries() const { return entriesIn(folder_); }

    PosixFileSystem fs_;
    std::string folder_;
};

// Permission bits bind only a user without root's override. As root these cases run in a child that
// has become "nobody", with the fixture's folder handed to nobody first.
class PosixFileSystemUnprivilegedTest : public PosixFileSystemTest {
protected:
    void SetUp() override {
        PosixFileSystemTest::SetUp();
        if (::geteuid() == 0) {
            const auto account = fennelpad::test::nobody();
            if (!account) {
                GTEST_SKIP() << "running as root and there is no user \"nobody\" to drop to, so "
                                "permission bits cannot be tested";
            }
            nobody_ = *account;
        }
    }

    // Cases with files of another owner need root to make them.
    bool canMakeOthersFiles() const { return nobody_.has_value(); }

    // asRootFirst runs in the child before it drops root (to give a file back to root, or to mount
    // something that only the child sees); what it returns, when not empty, is the outcome.
    std::string unprivileged(const std::function<std::string()>& body,
                             const std::function<std::string()>& asRootFirst = {}) {
        if (nobody_) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_)) {
                EXPECT_EQ(::lchown(entry.path().c_str(), nobody_->uid, nobody_->gid), 0) << entry.path();
            }
            EXPECT_EQ(::lchown(folder_.c_str(), nobody_->uid, nobody_->gid), 0);
        }
        const std::optional<fennelpad::test::Account> account = nobody_;
        return inChild([&, account] {
            if (asRootFirst) {
                if (std::string said = asRootFirst(); !said.empty()) {
                    return said;
                }
            }
            if (account) {
                if (std::string said = fennelpad::test::become(*account); !said.empty()) {
                    return said;
                }
            }
            if (::access(folder_.c_str(), X_OK) != 0) {
                return "the test folder cannot be reached without privileges: " + folder_;
            }
            return body();
        });
    }

    uid_t ownUid() const { return nobody_ ? nobody_->uid : ::geteuid(); }
    gid_t ownGid() const { return nobody_ ? nobody_->gid : ::getegid(); }

private:
    std::optional<fennelpad::test::Account> nobody_;
};

// A child whose files may grow only so far: writing past the limit fails with EFBIG half way.
std::string withFileSizeLimit(rlim_t limit, const std::function<std::string()>& body) {
    return inChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit bound{limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &bound) != 0) {
            return "cannot limit the file size: "s + std::strerror(errno);
        }
        return body();
    });
}

// ---- entryKind and nameKind ----

TEST_F(PosixFileSystemTest, EntryKindFollowsLinksAndNameKindDoesNot) {
    put(native("file"), "x");
    std::filesystem::create_directory(native("folder"));
    std::filesystem::create_symlink(native("file"), native("toFile"));
    std::filesystem::create_directory_symlink(native("folder"), native("toFolder"));
    std::filesystem::create_symlink(native("gone"), native("dangling"));
    std::filesystem::create_symlink("loop", native("loop"));
    ASSERT_EQ(::mkfifo(native("fifo").c_str(), 0644), 0);

    const struct {
        std::u16string name;
        EntryKind followed;
        EntryKind itself;
    } cases[] = {
        {u"missing", EntryKind::None, EntryKind::None},       {u"file", EntryKind::File, EntryKind::File},
        {u"folder", EntryKind::Folder, EntryKind::Folder},    {u"folder/", EntryKind::Folder, EntryKind::Folder},
        {u"toFile", EntryKind::File, EntryKind::File},        {u"toFolder", EntryKind::Folder, EntryKind::File},
        {u"toFolder/", EntryKind::Folder, EntryKind::Folder}, {u"dangling", EntryKind::None, EntryKind::File},
        {u"file/inside", EntryKind::None, EntryKind::None},   {u"missing/inside", EntryKind::None, EntryKind::None},
        {u"fifo", EntryKind::File, EntryKind::File},
    };
    for (const auto& c : cases) {
        const std::string label(c.name.begin(), c.name.end());
        EXPECT_EQ(fs_.entryKind(path(c.name)), c.followed) << label;
        EXPECT_EQ(fs_.nameKind(path(c.name)), c.itself) << label;
    }
    // A link that points at itself names nothing that can be reached, yet the name is taken.
    EXPECT_TRUE(failsWith(outcome([&] { fs_.entryKind(path(u"loop")); }), reasonOf(ELOOP)));
    EXPECT_EQ(fs_.nameKind(path(u"loop")), EntryKind::File);
}

TEST_F(PosixFileSystemUnprivilegedTest, EntryKindAndNameKindFailWhereTheyMayNotLook) {
    std::filesystem::create_directory(native("closed"));
    put(native("closed/file"), "x");
    ASSERT_EQ(::chmod(native("closed").c_str(), 0), 0);
    const std::string said = unprivileged([&] {
        return outcome([&] { fs_.entryKind(path(u"closed/file")); }) + "\n" +
               outcome([&] { fs_.nameKind(path(u"closed/file")); });
    });
    const std::size_t split = said.find('\n');
    EXPECT_TRUE(failsWith(said.substr(0, split), reasonOf(EACCES)));
    EXPECT_TRUE(failsWith(said.substr(split + 1), reasonOf(EACCES)));
}

// ---- createFolder ----

TEST_F(PosixFileSystemTest, CreateFolderTakesTheUmask) {
    const ScopedUmask mask(027);
    fs_.createFolder(path(u"new"));
    EXPECT_TRUE(std::filesystem::is_directory(native("new")));
    EXPECT_EQ(modeOf(native("new")), 0750u);
}

TEST_F(PosixFileSystemTest, CreateFolderFailures) {
    put(native("file"), "x");
    std::filesystem::create_directory(native("folder"));
    const struct {
        std::u16string name;
        int error;
    } cases[] = {
        {u"folder", EEXIST},
        {u"file", EEXIST},
        {u"missing/new", ENOENT},
        {u"file/new", ENOTDIR},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(failsWith(outcome([&] { fs_.createFolder(path(c.name)); }), reasonOf(c.error)))
            << std::string(c.name.begin(), c.name.end());
    }
    EXPECT_EQ(contents(native("file")), "x");
    EXPECT_EQ(entries(), (std::set<std::string>{"file", "folder"}));
}

TEST_F(PosixFileSystemUnprivilegedTest, CreateFolderFailsInAReadOnlyFolder) {
    std::filesystem::create_directory(native("locked"));
    ASSERT_EQ(::chmod(native("locked").c_str(), 0555), 0);
    const std::string said = unprivileged([&] { return outcome([&] { fs_.createFolder(path(u"locked/new")); }); });
    EXPECT_TRUE(failsWith(said, reasonOf(EACCES)));
    EXPECT_FALSE(std::filesystem::exists(native("locked/new")));
}

// ---- fileLength ----

TEST_F(PosixFileSystemTest, FileLength) {
    put(native("empty"), "");
    put(native("five"), "12345");
    // Sparse, so it takes no room; a length beyond 32 bits must come through whole.
    std::ofstream(native("large")).close();
    std::filesystem::resize_file(native("large"), 5'000'000'001ULL);
    EXPECT_EQ(fs_.fileLength(path(u"empty")), 0u);
    EXPECT_EQ(fs_.fileLength(path(u"five")), 5u);
    EXPECT_EQ(fs_.fileLength(path(u"large")), 5'000'000'001ULL);

    std::filesystem::create_directory(native("folder"));
    EXPECT_TRUE(failsWith(outcome([&] { fs_.fileLength(path(u"missing")); }), reasonOf(ENOENT)));
    EXPECT_TRUE(failsWith(outcome([&] { fs_.fileLength(path(u"folder")); }), reasonOf(EISDIR)));
}

// ---- readAll and readStart ----

TEST_F(PosixFileSystemTest, ReadAllReturnsTheBytesExactly) {
    put(native("all"), bytesOfEveryValue());
    put(native("empty"), "");
    EXPECT_EQ(fs_.readAll(path(u"all")), bytesOfEveryValue());
    EXPECT_EQ(fs_.readAll(path(u"empty")), "");
}

TEST_F(PosixFileSystemTest, ReadStartReturnsAtMostTheBytesAskedFor) {
    const std::string settings = "2\r\n0\r\n1\r\n" + bytesOfEveryValue();
    put(native("settings"), settings);
    put(native("empty"), "");
    const struct {
        std::u16string name;
        std::size_t maxBytes;
        std::string expected;
    } cases[] = {
        {u"settings", 0, ""},
        {u"settings", 1, "2"},
        {u"settings", 3, "2\r\n"},
        {u"settings", settings.size() - 1, settings.substr(0, settings.size() - 1)},
        {u"settings", settings.size(), settings},
        {u"settings", settings.size() + 1, settings},
        {u"settings", std::numeric_limits<std::size_t>::max(), settings},
        {u"empty", 100, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fs_.readStart(path(c.name), c.maxBytes), c.expected) << c.maxBytes;
    }
}

TEST_F(PosixFileSystemTest, ReadAllAndReadStartFailures) {
    std::filesystem::create_directory(native("folder"));
    put(native("file"), "x");
    ASSERT_EQ(::mkfifo(native("fifo").c_str(), 0644), 0);
    const struct {
        std::u16string name;
        std::string reason;
    } cases[] = {
        {u"missing", reasonOf(ENOENT)},
        {u"folder", reasonOf(EISDIR)},
        {u"file/inside", reasonOf(ENOTDIR)},
        // A FIFO must not leave the program waiting for a writer.
        {u"fifo", "not a regular file"},
    };
    for (const auto& c : cases) {
        const std::string label(c.name.begin(), c.name.end());
        EXPECT_TRUE(failsWith(outcome([&] { fs_.readAll(path(c.name)); }), c.reason)) << label;
        EXPECT_TRUE(failsWith(outcome([&] { fs_.readStart(path(c.name), 4); }), c.reason)) << label;
    }
    // Character devices are not regular files either, even those that would answer at once.
    EXPECT_TRUE(failsWith(outcome([&] { fs_.readStart(u"/dev/zero", 4); }), "not a regular file"));
}

TEST_F(PosixFileSystemUnprivilegedTest, ReadAllAndReadStartFailWithoutReadPermission) {
    put(native("secret"), "x", 0200);
    const std::string said = unprivileged([&] {
        return outcome([&] { fs_.readAll(path(u"secret")); }) + "\n" +
               outcome([&] { fs_.readStart(path(u"secret"), 1); });
    });
    const std::size_t split = said.find('\n');
    EXPECT_TRUE(failsWith(said.substr(0, split), reasonOf(EACCES)));
    EXPECT_TRUE(failsWith(said.substr(split + 1), reasonOf(EACCES)));
}

TEST(PosixFileSystemHugeFile, ReadAllFailsWhereReadStartReadsOnlyTheStart) {
    // Only tmpfs holds sparse files this long; the lengths are beyond any address space, so the
    // buffer cannot be had whatever the machine's memory and overcommit settings.
    char pattern[] = "/dev/shm/fennelpad-huge-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        GTEST_SKIP() << "no /dev/shm to hold a sparse file: " << std::strerror(errno);
    }
    const std::string folder = pattern;
    const struct {
        const char* name;
        std::uint64_t length;
        bool reachesOperatorNew;  // false: the allocator refuses it before asking for memory
    } cases[] = {
        {"a petabyte", 1ULL << 50, true},
        {"the longest file there can be", std::uint64_t(std::numeric_limits<off_t>::max()), false},
    };
    PosixFileSystem fs;
    for (const auto& c : cases) {
        const std::string file = folder + "/huge";
        const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        const bool made = ::ftruncate(fd, static_cast<off_t>(c.length)) == 0 && ::pwrite(fd, "2\r\n", 3, 0) == 3;
        const int error = errno;
        ::close(fd);
        if (!made) {
            ::unlink(file.c_str());
            ::rmdir(folder.c_str());
            GTEST_SKIP() << "/dev/shm cannot hold a sparse file of " << c.length << " bytes: " << std::strerror(error);
        }
        // A settings file of any length costs no more than the lines it is read for.
        EXPECT_EQ(fs.readStart(widen(file), 5), "2\r\n\0\0"s) << c.name;
#if defined(__SANITIZE_ADDRESS__)
        // AddressSanitizer's operator new ends the process where the standard one throws.
        if (c.reachesOperatorNew) {
            ::unlink(file.c_str());
            continue;
        }
#endif
        EXPECT_TRUE(failsWith(outcome([&] { fs.readAll(widen(file)); }), "do not fit in memory")) << c.name;
        ::unlink(file.c_str());
    }
    ::rmdir(folder.c_str());
}

// ---- createNewFile ----

TEST_F(PosixFileSystemTest, CreateNewFileWritesTheBytesWithTheUsualPermissions) {
    const ScopedUmask mask(027);
    fs_.createNewFile(path(u"new"), bytesOfEveryValue());
    fs_.createNewFile(path(u"empty"), "");
    EXPECT_EQ(contents(native("new")), bytesOfEveryValue());
    EXPECT_EQ(modeOf(native("new")), 0640u);
    EXPECT_EQ(contents(native("empty")), "");
    EXPECT_EQ(entries(), (std::set<std::string>{"empty", "new"}));
}

// Files, folders and links of every kind: the contract suite's ANewFileNeverTakesANameThatIsTaken.
TEST_F(PosixFileSystemTest, CreateNewFileNeverTakesANameThatALoopOrAFifoHolds) {
    std::filesystem::create_symlink("loop", native("loop"));
    ASSERT_EQ(::mkfifo(native("fifo").c_str(), 0644), 0);
    const std::set<std::string> before = entries();
    for (const std::u16string name : {u"loop", u"fifo"}) {
        EXPECT_TRUE(isTaken(outcome([&] { fs_.createNewFile(path(name), "new"); })))
            << std::string(name.begin(), name.end());
    }
    EXPECT_TRUE(std::filesystem::is_fifo(native("fifo")));
    EXPECT_EQ(entries(), before);
}

TEST_F(PosixFileSystemTest, CreateNewFileFailuresOtherThanATakenName) {
    put(native("file"), "x");
    const struct {
        std::u16string name;
        int error;
    } cases[] = {
        {u"missing/new", ENOENT},
        {u"file/new", ENOTDIR},
        {u"dangling/new", ENOENT},
    };
    std::filesystem::create_symlink(native("gone"), native("dangling"));
    for (const auto& c : cases) {
        EXPECT_TRUE(failsWith(outcome([&] { fs_.createNewFile(path(c.name), "bytes"); }), reasonOf(c.error)))
            << std::string(c.name.begin(), c.name.end());
    }
    EXPECT_EQ(entries(), (std::set<std::string>{"dangling", "file"}));
}

// A quick save appears whole or not at all: a write that fails half way leaves no file, under the name or
// any other.
TEST_F(PosixFileSystemTest, CreateNewFileLeavesNothingWhenAWriteFails) {
    const std::string bytes = bytesOfEveryValue() + std::string(20000, 'z');
    const std::string said = withFileSizeLimit(4096, [&] {
        return outcome([&] { fs_.createNewFile(path(u"partial"), bytes); }) + "|" + std::to_string(entries().size());
    });
    EXPECT_TRUE(failsWith(said, reasonOf(EFBIG)));
    EXPECT_EQ(said.substr(said.rfind('|')), "|0");
    EXPECT_EQ(entries(), std::set<std::string>{});
}

TEST_F(PosixFileSystemUnprivilegedTest, CreateNewFileFailsInAReadOnlyFolder) {
    std::filesystem::create_directory(native("locked"));
    ASSERT_EQ(::chmod(native("locked").c_str(), 0555), 0);
    const std::string said =
        unprivileged([&] { return outcome([&] { fs_.createNewFile(path(u"locked/new"), "new"); }); });
    EXPECT_TRUE(failsWith(said, reasonOf(EACCES)));
    EXPECT_TRUE(std::filesystem::is_empty(native("locked")));
}

// ---- replaceFile ----

TEST_F(PosixFileSystemTest, ReplaceFileCreatesANewFileWithTheUsualPermissions) {
    const ScopedUmask mask(027);
    fs_.replaceFile(path(u"new"), bytesOfEveryValue());
    EXPECT_EQ(contents(native("new")), bytesOfEveryValue());
    EXPECT_EQ(modeOf(native("new")), 0640u);
    EXPECT_EQ(entries(), std::set<std::string>{"new"});
}

TEST_F(PosixFileSystemTest, ReplaceFileKeepsThePermissions) {
    for (const mode_t mode : {0640, 0600, 0604, 0755, 0666}) {
        put(native("memo"), std::string(10000, 'o'), mode);
        fs_.replaceFile(path(u"memo"), "new text\r\n");
        EXPECT_EQ(contents(native("memo")), "new text\r\n") << std::oct << mode;
        EXPECT_EQ(modeOf(native("memo")), mode) << std::oct << mode;
    }
    fs_.replaceFile(path(u"memo"), "");
    EXPECT_EQ(contents(native("memo")), "");
    EXPECT_EQ(entries(), std::set<std::string>{"memo"});
}

TEST_F(PosixFileSystemTest, ReplaceFileAsRootKeepsTheOwner) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a file to another user";
    }
    const auto nobody = fennelpad::test::nobody();
    if (!nobody) {
        GTEST_SKIP() << "there is no user \"nobody\" to own the file";
    }
    put(native("memo"), "old");
    ASSERT_EQ(::chown(native("memo").c_str(), nobody->uid, nobody->gid), 0);
    const ino_t before = statusOf(native("memo")).st_ino;
    fs_.replaceFile(path(u"memo"), "new");
    const struct stat after = statusOf(native("memo"));
    EXPECT_EQ(after.st_uid, nobody->uid);
    EXPECT_EQ(after.st_gid, nobody->gid);
    // Root may give the new file the old owner, so nothing stands in the way of the rename.
    EXPECT_NE(after.st_ino, before);
    EXPECT_EQ(contents(native("memo")), "new");
}

// Who owns a file or folder of a scene: the saving user, root, or the saving user in root's group.
enum class Owner { Us, Root, RootGroup };

struct Thing {
    Thing(std::string name, char kind, mode_t mode = 0, Owner owner = Owner::Us, std::string to = {})
        : name(std::move(name)), kind(kind), mode(mode), owner(owner), to(std::move(to)) {}

    std::string name;  // below the scene's folder; "" is that folder itself
    char kind;         // 'd' folder, 'f' file, 'l' symbolic link to `to`, 'h' another name for `to`
    mode_t mode;
    Owner owner;
    std::string to;
};

struct Scene {
    const char* label;
    std::vector<Thing> things;
    std::string saved;                 // the name given to replaceFile
    std::string file;                  // the file that gets the text
    std::vector<std::string> alsoSee;  // its other names
    bool renamed;                      // false: written in place
};

const char* const kShiftJisFolder = "\x83\x81\x83\x82";  // "メモ" in Shift-JIS

TEST_F(PosixFileSystemUnprivilegedTest, ReplaceFileRenamesWhereItMayAndWritesInPlaceWhereItMust) {
    if (!canMakeOthersFiles()) {
        GTEST_SKIP() << "these scenes need files of another owner, which only root can make";
    }
    const std::string sjis = kShiftJisFolder;
    const Scene scenes[] = {
        {"our file in a folder we may write", {{"", 'd', 0755}, {"memo", 'f', 0640}}, "memo", "memo", {}, true},
        {"our file in a folder we may not write, like the settings beside the program",
         {{"", 'd', 0755, Owner::Root}, {"settings", 'f', 0644}},
         "settings",
         "settings",
         {},
         false},
        {"a folder named in Shift-JIS that we may write",
         {{"", 'd', 0755}, {sjis, 'd', 0755}, {sjis + "/HozonData", 'f', 0644}},
         sjis + "/HozonData",
         sjis + "/HozonData",
         {},
         true},
        {"a folder named in Shift-JIS that we may not write",
         {{"", 'd', 0755}, {sjis, 'd', 0755, Owner::Root}, {sjis + "/HozonData", 'f', 0644}},
         sjis + "/HozonData",
         sjis + "/HozonData",
         {},
         false},
        {"a file with two names",
         {{"", 'd', 0755}, {"memo", 'f', 0644}, {"other", 'h', 0, Owner::Us, "memo"}},
         "memo",
         "memo",
         {"other"},
         false},
        {"root's file that we may write, in a folder we may write",
         {{"", 'd', 0755}, {"memo", 'f', 0666, Owner::Root}},
         "memo",
         "memo",
         {},
         false},
        {"our file in root's group",
         {{"", 'd', 0755}, {"memo", 'f', 0664, Owner::RootGroup}},
         "memo",
         "memo",
         {},
         false},
        {"root's file that we may write, in a sticky folder",
         {{"", 'd', 01777, Owner::Root}, {"memo", 'f', 0666, Owner::Root}},
         "memo",
         "memo",
         {},
         false},
        {"our file in a sticky folder", {{"", 'd', 01777, Owner::Root}, {"memo", 'f', 0644}}, "memo", "memo", {}, true},
        {"a link to our file in a folder we may write",
         {{"", 'd', 0755}, {"real", 'd', 0755}, {"real/memo", 'f', 0640}, {"link", 'l', 0, Owner::Us, "real/memo"}},
         "link",
         "real/memo",
         {},
         true},
        {"a link to our file in a folder we may not write",
         {{"", 'd', 0755},
          {"locked", 'd', 0755, Owner::Root},
          {"locked/memo", 'f', 0644},
          {"link", 'l', 0, Owner::Us, "locked/memo"}},
         "link",
         "locked/memo",
         {},
         false},
    };
    const std::string oldText = "2\r\n" + std::string(5000, 'o');
    const std::string newText = "0\r\n";
    const uid_t us = ownUid();
    const gid_t ourGroup = ownGid();

    for (std::size_t i = 0; i < std::size(scenes); ++i) {
        const Scene& scene = scenes[i];
        const std::string base = native("scene" + std::to_string(i));
        for (const Thing& thing : scene.things) {
            const std::string at = thing.name.empty() ? base : base + "/" + thing.name;
            if (thing.kind == 'd') {
                ASSERT_EQ(::mkdir(at.c_str(), 0700), 0) << at;
                ASSERT_EQ(::chmod(at.c_str(), thing.mode), 0) << at;
            } else if (thing.kind == 'f') {
                put(at, oldText, thing.mode);
            } else if (thing.kind == 'l') {
                ASSERT_EQ(::symlink(thing.to.c_str(), at.c_str()), 0) << at;
            } else {
                ASSERT_EQ(::link((base + "/" + thing.to).c_str(), at.c_str()), 0) << at;
            }
        }
    }

    const auto expectedOwner = [&](Owner owner) {
        return std::pair<uid_t, gid_t>(owner == Owner::Root ? 0 : us, owner == Owner::Us ? ourGroup : 0);
    };
    for (std::size_t i = 0; i < std::size(scenes); ++i) {
        const Scene& scene = scenes[i];
        const std::string base = native("scene" + std::to_string(i));
        const std::set<std::string> tree = treeOf(base);
        const struct stat before = statusOf(base + "/" + scene.file);
        const Thing& fileThing = *std::find_if(scene.things.begin(), scene.things.end(),
                                               [&](const Thing& t) { return t.name == scene.file; });

        const std::string said = unprivileged(
            [&] { return outcome([&] { fs_.replaceFile(fromNative(base + "/" + scene.saved), newText); }); },
            [&]() -> std::string {
                for (const Thing& thing : scene.things) {
                    const std::string at = thing.name.empty() ? base : base + "/" + thing.name;
                    const auto [uid, gid] = expectedOwner(thing.owner);
                    if (thing.kind != 'h' && ::lchown(at.c_str(), uid, gid) != 0) {
                        return "cannot give " + at + " its owner";
                    }
                }
                return "";
            });

        SCOPED_TRACE(scene.label);
        EXPECT_EQ(said, "no failure");
        EXPECT_EQ(contents(base + "/" + scene.file), newText);
        for (const std::string& other : scene.alsoSee) {
            EXPECT_EQ(contents(base + "/" + other), newText) << other;
        }
        const struct stat after = statusOf(base + "/" + scene.file);
        EXPECT_EQ(after.st_ino != before.st_ino, scene.renamed);
        EXPECT_EQ(std::make_pair(after.st_uid, after.st_gid), expectedOwner(fileThing.owner));
        EXPECT_EQ(after.st_mode & 07777, fileThing.mode);
        for (const Thing& thing : scene.things) {
            if (thing.kind == 'l') {
                EXPECT_TRUE(std::filesystem::is_symlink(base + "/" + thing.name)) << thing.name;
                EXPECT_EQ(std::filesystem::read_symlink(base + "/" + thing.name), thing.to) << thing.name;
            }
        }
        // No temporary file is left anywhere.
        EXPECT_EQ(treeOf(base), tree);
    }
}

TEST_F(PosixFileSystemUnprivilegedTest, ReplaceFileWritesInPlaceWhenTheRenameIsRefused) {
    if (!canMakeOthersFiles()) {
        GTEST_SKIP() << "only root can mount a file over another";
    }
    put(native("memo"), "the name under the mount");
    std::filesystem::create_directory(native("elsewhere"));
    put(native("elsewhere/memo"), std::string(5000, 'o'));
    const ino_t mounted = statusOf(native("elsewhere/memo")).st_ino;
    const std::string said = unprivileged(
        [&] {
            std::string names;
            const std::string result = outcome([&] { fs_.replaceFile(path(u"memo"), "new text"); });
            for (const std::string& name : entries()) {
                names += " " + name;
            }
            return result + "|" + contents(native("memo")) + "|" + names;
        },
        [&]() -> std::string {
            // The kernel refuses to rename anything onto a mount point, as it does for files that a
            // container mounts into place; the mount lives only as long as the child.
            const std::string from = native("elsewhere/memo");
            const std::string onto = native("memo");
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount(from.c_str(), onto.c_str(), nullptr, MS_BIND, nullptr) != 0) {
                return "cannot mount: "s + std::strerror(errno);
            }
            return "";
        });
    if (said.rfind("cannot mount", 0) == 0) {
        GTEST_SKIP() << said;
    }
    EXPECT_EQ(said, "no failure|new text| elsewhere memo");
    EXPECT_EQ(contents(native("elsewhere/memo")), "new text");
    EXPECT_EQ(statusOf(native("elsewhere/memo")).st_ino, mounted);
    EXPECT_EQ(contents(native("memo")), "the name under the mount");
    EXPECT_EQ(treeOf(folder_), (std::set<std::string>{"elsewhere", "elsewhere/memo", "memo"}));
}

TEST_F(PosixFileSystemTest, ReplaceFileThroughALinkReplacesTheLinkedFile) {
    std::filesystem::create_directory(native("real"));
    put(native("real/memo"), "old", 0640);
    std::filesystem::create_symlink("real/memo", native("link"));
    fs_.replaceFile(path(u"link"), "new");
    EXPECT_TRUE(std::filesystem::is_symlink(native("link")));
    EXPECT_EQ(std::filesystem::read_symlink(native("link")), "real/memo");
    EXPECT_EQ(contents(native("real/memo")), "new");
    EXPECT_EQ(modeOf(native("real/memo")), 0640u);
    EXPECT_EQ(entries(), (std::set<std::string>{"link", "real"}));
    EXPECT_EQ(entriesIn(native("real")), std::set<std::string>{"memo"});
}

TEST_F(PosixFileSystemTest, ReplaceFileFailuresLeaveEverythingAsItWas) {
    std::filesystem::create_directory(native("folder"));
    put(native("folder/inside"), "in the folder");
    put(native("file"), "x");
    ASSERT_EQ(::mkfifo(native("fifo").c_str(), 0644), 0);
    std::filesystem::create_symlink("gone", native("dangling"));
    const struct {
        std::u16string name;
        std::string reason;
    } cases[] = {
        {u"folder", reasonOf(EISDIR)},   {u"missing/new", reasonOf(ENOENT)}, {u"file/new", reasonOf(ENOTDIR)},
        {u"fifo", "not a regular file"}, {u"dangling", reasonOf(ENOENT)},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(failsWith(outcome([&] { fs_.replaceFile(path(c.name), "bytes"); }), c.reason))
            << std::string(c.name.begin(), c.name.end());
    }
    EXPECT_EQ(entries(), (std::set<std::string>{"dangling", "fifo", "file", "folder"}));
    EXPECT_EQ(contents(native("folder/inside")), "in the folder");
    EXPECT_TRUE(std::filesystem::is_fifo(native("fifo")));
}

// The recovery copy: the name holds the old copy or the whole new one, readable by the user alone, and a
// write that fails half way leaves nothing beside it.
TEST_F(PosixFileSystemTest, WritePrivateFileReplacesWholeOrNotAtAll) {
    put(native("copy"), "the old copy", 0644);
    fs_.writePrivateFile(path(u"copy"), "the new copy");
    EXPECT_EQ(contents(native("copy")), "the new copy");
    EXPECT_EQ(modeOf(native("copy")), 0600u);
    const std::string said = withFileSizeLimit(4096, [&] {
        return outcome([&] { fs_.writePrivateFile(path(u"copy"), std::string(65536, 'n')); }) + "|" +
               std::to_string(entries().size());
    });
    EXPECT_TRUE(failsWith(said, reasonOf(EFBIG)));
    EXPECT_EQ(said.substr(said.rfind('|')), "|1");
    EXPECT_EQ(contents(native("copy")), "the new copy");
    EXPECT_EQ(entries(), std::set<std::string>{"copy"});
}

TEST_F(PosixFileSystemTest, ReplaceFileLeavesTheOldFileWhenAWriteFailsHalfWay) {
    put(native("memo"), "the old memo\r\n", 0640);
    const std::string said = withFileSizeLimit(
        4096, [&] { return outcome([&] { fs_.replaceFile(path(u"memo"), std::string(65536, 'n')); }); });
    EXPECT_TRUE(failsWith(said, reasonOf(EFBIG)));
    EXPECT_EQ(contents(native("memo")), "the old memo\r\n");
    EXPECT_EQ(modeOf(native("memo")), 0640u);
    EXPECT_EQ(entries(), std::set<std::string>{"memo"});
}

TEST_F(PosixFileSystemUnprivilegedTest, ReplaceFileFailsOnAReadOnlyFile) {
    std::filesystem::create_directory(native("locked"));
    put(native("readonly"), "keep me", 0444);
    put(native("locked/readonly"), "keep me", 0444);
    put(native("twice"), "keep me", 0444);
    ASSERT_EQ(::link(native("twice").c_str(), native("second").c_str()), 0);
    std::filesystem::create_symlink("readonly", native("link"));
    ASSERT_EQ(::chmod(native("locked").c_str(), 0555), 0);
    const std::set<std::string> tree = treeOf(folder_);
    for (const std::u16string name : {u"readonly", u"locked/readonly", u"twice", u"link"}) {
        const std::string said = unprivileged([&] { return outcome([&] { fs_.replaceFile(path(name), "new"); }); });
        EXPECT_TRUE(failsWith(said, reasonOf(EACCES))) << std::string(name.begin(), name.end());
    }
    for (const char* name : {"readonly", "locked/readonly", "twice"}) {
        EXPECT_EQ(contents(native(name)), "keep me") << name;
        EXPECT_EQ(modeOf(native(name)), 0444u) << name;
    }
    EXPECT_EQ(treeOf(folder_), tree);
}

// In a sticky folder that everyone may write, a link is followed only where the kernel would follow it: for
// its owner or the folder's. Another user's link there never leads a save to the file it points at.
TEST_F(PosixFileSystemUnprivilegedTest, ReplaceFileFollowsALinkInASharedStickyFolderOnlyAsTheKernelWould) {
    if (!canMakeOthersFiles()) GTEST_SKIP() << "links of another owner need root to make";
    std::filesystem::create_directory(native("shared"));
    std::filesystem::create_directory(native("target"));
    put(native("target/file"), "the other user's file", 0666);
    std::filesystem::create_symlink(native("target/file"), native("shared/others"));
    std::filesystem::create_symlink(native("target/file"), native("shared/own"));
    const std::string said = unprivileged(
        [&] {
            const std::string others = outcome([&] { fs_.replaceFile(path(u"shared/others"), "planted"); });
            const std::string afterOthers = contents(native("target/file"));
            const std::string own = outcome([&] { fs_.replaceFile(path(u"shared/own"), "own link"); });
            return others + "|" + afterOthers + "|" + own + "|" + contents(native("target/file"));
        },
        [&]() -> std::string {
            // The folder is root's, as /tmp is; one link is a third user's.
            constexpr uid_t kThirdUser = 4242;
            if (::chown(native("shared").c_str(), 0, 0) != 0 || ::chmod(native("shared").c_str(), 01777) != 0 ||
                ::lchown(native("shared/others").c_str(), kThirdUser, kThirdUser) != 0 ||
                ::chown(native("target/file").c_str(), kThirdUser, kThirdUser) != 0)
                return "cannot make the shared folder: "s + std::strerror(errno);
            return "";
        });
    const auto parts = [&] {
        std::vector<std::string> out;
        std::stringstream in(said);
        for (std::string part; std::getline(in, part, '|');) out.push_back(part);
        return out;
    }();
    ASSERT_EQ(parts.size(), 4u) << said;
    EXPECT_TRUE(failsWith(parts[0], reasonOf(EACCES))) << said;
    EXPECT_EQ(parts[1], "the other user's file");
    EXPECT_EQ(parts[2], "no failure");
    EXPECT_EQ(parts[3], "own link");
}

TEST_F(PosixFileSystemUnprivilegedTest, OwnersAndFoldersEveryoneWrites) {
    if (!canMakeOthersFiles()) GTEST_SKIP() << "files of another owner need root to make";
    std::filesystem::create_directory(native("open"));
    std::filesystem::create_directory(native("private"));
    put(native("mine"), "x");
    put(native("theirs"), "x");
    std::filesystem::create_symlink(native("mine"), native("theirLink"));
    const std::string said = unprivileged(
        [&] {
            std::string out;
            for (const char* name : {"mine", "theirs", "theirLink", "missing"})
                out += std::string(fs_.ownedByUser(path(widen(name))) ? "1" : "0");
            for (const char* name : {"open", "private", "mine", "missing"})
                out += std::string(fs_.writableByEveryone(path(widen(name))) ? "1" : "0");
            return out;
        },
        [&]() -> std::string {
            if (::chown(native("theirs").c_str(), 0, 0) != 0 || ::lchown(native("theirLink").c_str(), 0, 0) != 0 ||
                ::chmod(native("open").c_str(), 01777) != 0 || ::chmod(native("private").c_str(), 0755) != 0)
                return "cannot set the owners: "s + std::strerror(errno);
            return "";
        });
    EXPECT_EQ(said,
              "1001"
              "1000");
}

// ---- temporary files left behind ----

TEST_F(PosixFileSystemUnprivilegedTest, ReplaceFileRemovesOnlyItsOwnStaleTemporaries) {
    if (!canMakeOthersFiles()) {
        GTEST_SKIP() << "a temporary of another owner needs root to make";
    }
    const time_t hour = 3600;
    // Names, kinds and ages: the contract suite's ASaveRemovesTheTemporariesThatKilledSavesOfItsFileLeft...;
    // here what only Linux has: owners, and names that are no UTF-8.
    const struct {
        std::string name;
        Owner owner;
        bool removed;
    } cases[] = {
        {".memo.fennelpad-Ab12Cd", Owner::Us, true},
        {".memo.fennelpad-Root11", Owner::Root, false},
        {".memo.fennelpad-Ab12C\xE3", Owner::Us, false},
    };
    put(native("memo"), "old");
    std::set<std::string> kept{"memo"};
    for (const auto& c : cases) {
        put(native(c.name), "left behind", 0644);
        setAge(native(c.name), hour);
        if (!c.removed) kept.insert(c.name);
    }
    const auto giveToRoot = [&]() -> std::string {
        for (const auto& c : cases) {
            if (c.owner == Owner::Root && ::lchown(native(c.name).c_str(), 0, 0) != 0) {
                return "cannot give a file to root";
            }
        }
        return "";
    };
    const std::string said =
        unprivileged([&] { return outcome([&] { fs_.replaceFile(path(u"memo"), "new"); }); }, giveToRoot);
    EXPECT_EQ(said, "no failure");
    EXPECT_EQ(contents(native("memo")), "new");
    std::set<std::string> printableEntries;
    std::set<std::string> printableKept;
    for (const std::string& name : entries()) printableEntries.insert(printable(name));
    for (const std::string& name : kept) printableKept.insert(printable(name));
    EXPECT_EQ(printableEntries, printableKept);
}

bool isTemporaryOf(const std::string& entry, const std::string& kept) {
    static const std::regex random("[A-Za-z0-9]{6}");
    const std::string prefix = "." + kept + ".fennelpad-";
    return entry.size() == prefix.size() + 6 && entry.compare(0, prefix.size(), prefix) == 0 &&
           std::regex_match(entry.substr(prefix.size()), random);
}

std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

TEST_F(PosixFileSystemUnprivilegedTest, ATemporaryLeftByAKilledSaveIsRemovedByALaterSave) {
    const struct {
        std::string name;
        std::string inTemporary;  // what of the name the temporary's name keeps
    } cases[] = {
        {"memo", "memo"},
        // The longest name keeps as much as fits beside the temporary's own part.
        {std::string(255, 'n'), std::string(237, 'n')},
        {repeated("あ", 85), repeated("あ", 79)},
        // Cut between characters, not inside one.
        {"x" + repeated("あ", 84), "x" + repeated("あ", 78)},
        // A name in another encoding is cut at most three bytes early.
        {repeated("\x83\x81", 127) + "\x83", repeated("\x83\x81", 117)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(printable(c.name.substr(0, 12)));
        put(native(c.name), "old");
        const std::u16string target = fromNative(native(c.name));
        const std::string killed = unprivileged([&] {
            // Writing past the limit ends the process, as a kill would, half way through the save.
            const rlimit size{4096, 4096};
            const rlimit noCore{0, 0};
            std::signal(SIGXFSZ, SIG_DFL);
            if (::setrlimit(RLIMIT_CORE, &noCore) != 0 || ::setrlimit(RLIMIT_FSIZE, &size) != 0) {
                return "cannot limit the file size"s;
            }
            return outcome([&] { fs_.replaceFile(target, std::string(65536, 'n')); });
        });
        EXPECT_EQ(killed, " (the child ended abnormally)");
        EXPECT_EQ(contents(native(c.name)), "old");
        std::vector<std::string> left;
        for (const std::string& name : entries()) {
            if (name != c.name) {
                left.push_back(name);
            }
        }
        ASSERT_EQ(left.size(), 1u);
        EXPECT_TRUE(isTemporaryOf(left[0], c.inTemporary)) << printable(left[0]);

        // Moments later it might be a live save's, so it stays; once old it goes.
        const auto save = [&](const std::string& text) {
            return unprivileged([&] { return outcome([&] { fs_.replaceFile(target, text); }); });
        };
        EXPECT_EQ(save("second"), "no failure");
        EXPECT_EQ(entries(), (std::set<std::string>{c.name, left[0]}));
        setAge(native(left[0]), 3600);
        EXPECT_EQ(save("third"), "no failure");
        EXPECT_EQ(entries(), std::set<std::string>{c.name});
        EXPECT_EQ(contents(native(c.name)), "third");
        ::unlink(native(c.name).c_str());
    }
}

// ---- names ----

TEST_F(PosixFileSystemTest, NamesReachTheDiskAsTheyAre) {
    const struct {
        std::u16string name;
        std::string onDisk;
    } cases[] = {
        {u"with space.txt", "with space.txt"},
        {u"it's \"quoted\".txt", "it's \"quoted\".txt"},
        {u"$(touch pwned).txt", "$(touch pwned).txt"},
        {u"`touch pwned`; rm -rf x & echo.txt", "`touch pwned`; rm -rf x & echo.txt"},
        {u"-n back\\slash *.txt", "-n back\\slash *.txt"},
        {u"メモ帳 ２０２４.txt", "メモ帳 ２０２４.txt"},
        {u"𠮟る.txt", "\xF0\xA0\xAE\x9F\xE3\x82\x8B.txt"},
        // Bytes that are not UTF-8 each travel as the escape that carries them.
        {u"\xDC83\xDC81\xDC83\xDC82.txt", "\x83\x81\x83\x82.txt"},
        {u"メモ\xDC92\xDCA0.txt", "メモ\x92\xA0.txt"},
        {u"cut \xDCE3\xDC81", "cut \xE3\x81"},
        {u"\xDCFF\xDC80", "\xFF\x80"},
        {u"overlong \xDCC0\xDCAF", "overlong \xC0\xAF"},
        {u"surrogate \xDCED\xDCA0\xDC80", "surrogate \xED\xA0\x80"},
    };
    std::set<std::string> expected;
    for (const auto& c : cases) {
        const std::u16string file = widen(folder_) + fs_.separator() + c.name;
        const std::string label = printable(c.onDisk);
        put(native(c.onDisk), "written");
        EXPECT_EQ(fs_.readAll(file), "written") << label;
        EXPECT_EQ(fs_.readStart(file, 5), "writt") << label;
        fs_.replaceFile(file, "replaced " + label);
        EXPECT_EQ(fs_.readAll(file), "replaced " + label) << label;
        EXPECT_EQ(fs_.fileLength(file), ("replaced " + label).size()) << label;
        EXPECT_EQ(fs_.entryKind(file), EntryKind::File) << label;
        EXPECT_EQ(fs_.nameKind(file), EntryKind::File) << label;
        EXPECT_TRUE(isTaken(outcome([&] { fs_.createNewFile(file, "x"); }))) << label;
        fs_.createFolder(file + u".d");
        EXPECT_EQ(fs_.entryKind(file + u".d"), EntryKind::Folder) << label;
        fs_.createNewFile(file + u".d/" + c.name, "inside");
        EXPECT_EQ(contents(native(c.onDisk)), "replaced " + label) << label;
        EXPECT_EQ(contents(native(c.onDisk + ".d/" + c.onDisk)), "inside") << label;
        expected.insert(c.onDisk);
        expected.insert(c.onDisk + ".d");
    }
    EXPECT_EQ(entries(), expected);
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST_F(PosixFileSystemTest, PathsWithoutANativeFormFailAndTouchNothing) {
    const std::u16string names[] = {
        u"lone high " + std::u16string(1, char16_t(0xD842)),
        u"lone low " + std::u16string(1, char16_t(0xDFB7)),
        u"reversed " + std::u16string{char16_t(0xDFB7), char16_t(0xD842)},
        u"nul\0after"s,
        // Only U+DC80..U+DCFF carry bytes, and only bytes that are not UTF-8 are carried.
        u"ascii escaped \xDC41",
        u"below the escapes \xDC7F",
        u"escapes of \xDCC3\xDCA9",
        u"escapes of \xDCE3\xDC81\xDC82",
    };
    for (const std::u16string& name : names) {
        const std::u16string file = path(name);
        const std::string label(name.begin(), name.begin() + 8);
        EXPECT_TRUE(failsWith(outcome([&] { fs_.entryKind(file); }), "the path")) << label;
        EXPECT_TRUE(failsWith(outcome([&] { fs_.nameKind(file); }), "the path")) << label;
        EXPECT_TRUE(failsWith(outcome([&] { fs_.createFolder(file); }), "the path")) << label;
        EXPECT_TRUE(failsWith(outcome([&] { fs_.fileLength(file); }), "the path")) << label;
        EXPECT_TRUE(failsWith(outcome([&] { fs_.readAll(file); }), "the path")) << label;
        EXPECT_TRUE(failsWith(outcome([&] { fs_.readStart(file, 1); }), "the path")) << label;
        EXPECT_TRUE(failsWith(outcome([&] { fs_.createNewFile(file, "x"); }), "the path")) << label;
        EXPECT_TRUE(failsWith(outcome([&] { fs_.replaceFile(file, "x"); }), "the path")) << label;
    }
    EXPECT_TRUE(entries().empty());
}

// ---- long paths ----

// A folder below the fixture's whose path, with a name of nameLength bytes in it, is exactly length
// bytes long.
std::string folderForPathOfLength(const std::string& top, std::size_t length, std::size_t nameLength) {
    std::string folder = top;
    while (folder.size() + 1 + nameLength < length) {
        const std::size_t room = length - nameLength - folder.size() - 2;
        folder += "/" + std::string(std::min<std::size_t>(room, 200), 'd');
        EXPECT_EQ(::mkdir(folder.c_str(), 0755), 0) << std::strerror(errno);
    }
    EXPECT_EQ(folder.size() + 1 + nameLength, length);
    return folder;
}

TEST_F(PosixFileSystemTest, ReplaceFileFitsItsTemporaryBesideTheLongestNames) {
    ASSERT_EQ(::mkdir(native("short").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(native("long").c_str(), 0755), 0);
    const struct {
        const char* label;
        std::string folder;
        std::string name;
    } cases[] = {
        {"the longest name", native("short"), std::string(NAME_MAX, 'n')},
        {"the longest path", folderForPathOfLength(native("long"), PATH_MAX - 1, 100), std::string(100, 'p')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string file = c.folder + "/" + c.name;
        fs_.replaceFile(widen(file), "new file");
        EXPECT_EQ(contents(file), "new file");
        const ino_t before = statusOf(file).st_ino;
        fs_.replaceFile(widen(file), "replaced");
        EXPECT_EQ(contents(file), "replaced");
        // Renamed into place: there was room for the temporary.
        EXPECT_NE(statusOf(file).st_ino, before);
        EXPECT_EQ(entriesIn(c.folder), std::set<std::string>{c.name});
    }
}

TEST_F(PosixFileSystemTest, PathsLongerThanTheKernelTakesFailWithItsReason) {
    put(native("file"), "x");
    const std::u16string tooLongPath = path(std::u16string(PATH_MAX, u'p'));
    const std::u16string tooLongName = path(std::u16string(NAME_MAX + 1, u'n'));
    for (const std::u16string& file : {tooLongPath, tooLongName}) {
        const std::string reason = reasonOf(ENAMETOOLONG);
        const std::string label = file.size() > PATH_MAX ? "path" : "name";
        EXPECT_TRUE(failsWith(outcome([&] { fs_.entryKind(file); }), reason)) << label;
        EXPECT_TRUE(failsWith(outcome([&] { fs_.nameKind(file); }), reason)) << label;
        EXPECT_TRUE(failsWith(outcome([&] { fs_.createFolder(file); }), reason)) << label;
        EXPECT_TRUE(failsWith(outcome([&] { fs_.fileLength(file); }), reason)) << label;
        EXPECT_TRUE(failsWith(outcome([&] { fs_.readAll(file); }), reason)) << label;
        EXPECT_TRUE(failsWith(outcome([&] { fs_.readStart(file, 1); }), reason)) << label;
        EXPECT_TRUE(failsWith(outcome([&] { fs_.createNewFile(file, "x"); }), reason)) << label;
        EXPECT_TRUE(failsWith(outcome([&] { fs_.replaceFile(file, "x"); }), reason)) << label;
    }
    EXPECT_EQ(entries(), std::set<std::string>{"file"});
}

}  // namespace
