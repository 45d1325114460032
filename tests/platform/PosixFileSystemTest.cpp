#include "platform/posix/PosixFileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <limits>
#include <pwd.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::string_literals;
using fennelpad::platform::EntryKind;
using fennelpad::platform::Failure;
using fennelpad::posix::PosixFileSystem;

// ---- what happened, as text, so that a child process can report it the same way ----

template <typename Action>
std::string outcome(Action&& action) {
    try {
        action();
    } catch (const Failure& failure) {
        return "Failure: "s + failure.what();
    } catch (const std::exception& other) {
        return "other exception: "s + other.what();
    }
    return "no failure";
}

::testing::AssertionResult failsWith(const std::string& what, const std::string& reason) {
    if (what.rfind("Failure: ", 0) == 0 && what.find(reason) != std::string::npos) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "expected a Failure saying \"" << reason << "\", got: " << what;
}

std::string reasonOf(int error) {
    return std::strerror(error);
}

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

mode_t modeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

std::u16string widen(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

std::string bytesOfEveryValue() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) {
        bytes += static_cast<char>(i);
    }
    return bytes + "\r\n" + bytes;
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

// ---- running a case in a child process ----

// The child's outcome comes back through a pipe; the parent's state (limits, user) is untouched.
std::string inChild(const std::function<std::string()>& body) {
    int channel[2];
    if (::pipe(channel) != 0) {
        return "cannot make a pipe";
    }
    const pid_t child = ::fork();
    if (child < 0) {
        return "cannot fork";
    }
    if (child == 0) {
        ::close(channel[0]);
        std::string said;
        try {
            said = body();
        } catch (...) {
            said = "the child's case threw";
        }
        const char* data = said.data();
        std::size_t left = said.size();
        while (left > 0) {
            const ssize_t n = ::write(channel[1], data, left);
            if (n <= 0) {
                break;
            }
            data += n;
            left -= static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string said;
    char buffer[512];
    ssize_t n = 0;
    while ((n = ::read(channel[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0) {
            said.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        said += " (the child ended abnormally)";
    }
    return said;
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
            const passwd* nobody = ::getpwnam("nobody");
            if (nobody == nullptr) {
                GTEST_SKIP() << "running as root and there is no user \"nobody\" to drop to, so "
                                "permission bits cannot be tested";
            }
            uid_ = nobody->pw_uid;
            gid_ = nobody->pw_gid;
        }
    }

    std::string unprivileged(const std::function<std::string()>& body) {
        if (uid_ != 0) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_)) {
                EXPECT_EQ(::lchown(entry.path().c_str(), uid_, gid_), 0) << entry.path();
            }
            EXPECT_EQ(::lchown(folder_.c_str(), uid_, gid_), 0);
        }
        const uid_t uid = uid_;
        const gid_t gid = gid_;
        return inChild([&, uid, gid] {
            if (uid != 0 && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) {
                return "cannot become nobody: "s + std::strerror(errno);
            }
            if (::access(folder_.c_str(), X_OK) != 0) {
                return "the test folder cannot be reached without privileges: " + folder_;
            }
            return body();
        });
    }

private:
    uid_t uid_ = 0;
    gid_t gid_ = 0;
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

// ---- entryKind ----

TEST_F(PosixFileSystemTest, EntryKindNamesWhatIsThere) {
    put(native("file"), "x");
    std::filesystem::create_directory(native("folder"));
    std::filesystem::create_symlink(native("file"), native("toFile"));
    std::filesystem::create_directory_symlink(native("folder"), native("toFolder"));
    std::filesystem::create_symlink(native("gone"), native("dangling"));
    ASSERT_EQ(::mkfifo(native("fifo").c_str(), 0644), 0);

    const struct {
        std::u16string name;
        EntryKind kind;
    } cases[] = {
        {u"missing", EntryKind::None},       {u"file", EntryKind::File},
        {u"folder", EntryKind::Folder},      {u"folder/", EntryKind::Folder},
        {u"toFile", EntryKind::File},        {u"toFolder", EntryKind::Folder},
        {u"dangling", EntryKind::None},      {u"file/inside", EntryKind::None},
        {u"missing/inside", EntryKind::None}, {u"fifo", EntryKind::File},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fs_.entryKind(path(c.name)), c.kind) << std::string(c.name.begin(), c.name.end());
    }
}

TEST_F(PosixFileSystemUnprivilegedTest, EntryKindFailsWhereItMayNotLook) {
    std::filesystem::create_directory(native("closed"));
    put(native("closed/file"), "x");
    ASSERT_EQ(::chmod(native("closed").c_str(), 0), 0);
    EXPECT_TRUE(failsWith(unprivileged([&] { return outcome([&] { fs_.entryKind(path(u"closed/file")); }); }),
                          reasonOf(EACCES)));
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
    const std::string said =
        unprivileged([&] { return outcome([&] { fs_.createFolder(path(u"locked/new")); }); });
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

// ---- readAll ----

TEST_F(PosixFileSystemTest, ReadAllReturnsTheBytesExactly) {
    put(native("all"), bytesOfEveryValue());
    put(native("empty"), "");
    EXPECT_EQ(fs_.readAll(path(u"all")), bytesOfEveryValue());
    EXPECT_EQ(fs_.readAll(path(u"empty")), "");
}

TEST_F(PosixFileSystemTest, ReadAllFailures) {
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
        EXPECT_TRUE(failsWith(outcome([&] { fs_.readAll(path(c.name)); }), c.reason))
            << std::string(c.name.begin(), c.name.end());
    }
}

TEST_F(PosixFileSystemUnprivilegedTest, ReadAllFailsWithoutReadPermission) {
    put(native("secret"), "x", 0200);
    EXPECT_TRUE(failsWith(unprivileged([&] { return outcome([&] { fs_.readAll(path(u"secret")); }); }),
                          reasonOf(EACCES)));
}

TEST(PosixFileSystemHugeFile, ReadAllFailsInsteadOfCrashingWhenTheFileCannotFitInMemory) {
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
#if defined(__SANITIZE_ADDRESS__)
        if (c.reachesOperatorNew) {
            // AddressSanitizer's operator new ends the process where the standard one throws.
            continue;
        }
#endif
        const std::string file = folder + "/huge";
        const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        const bool made = ::ftruncate(fd, static_cast<off_t>(c.length)) == 0;
        const int error = errno;
        ::close(fd);
        if (!made) {
            ::unlink(file.c_str());
            ::rmdir(folder.c_str());
            GTEST_SKIP() << "/dev/shm cannot hold a sparse file of " << c.length
                         << " bytes: " << std::strerror(error);
        }
        EXPECT_TRUE(failsWith(outcome([&] { fs.readAll(widen(file)); }), "do not fit in memory")) << c.name;
        ::unlink(file.c_str());
    }
    ::rmdir(folder.c_str());
}

// ---- writeFile ----

TEST_F(PosixFileSystemTest, WriteFileCreatesOrEmptiesTheFile) {
    const ScopedUmask mask(027);
    fs_.writeFile(path(u"new"), bytesOfEveryValue());
    EXPECT_EQ(contents(native("new")), bytesOfEveryValue());
    EXPECT_EQ(modeOf(native("new")), 0640u);

    put(native("old"), std::string(10000, 'o'), 0604);
    fs_.writeFile(path(u"old"), "short");
    EXPECT_EQ(contents(native("old")), "short");
    EXPECT_EQ(modeOf(native("old")), 0604u);

    fs_.writeFile(path(u"old"), "");
    EXPECT_EQ(contents(native("old")), "");
    EXPECT_TRUE(std::filesystem::exists(native("old")));
}

TEST_F(PosixFileSystemTest, WriteFileFailures) {
    std::filesystem::create_directory(native("folder"));
    put(native("file"), "x");
    ASSERT_EQ(::mkfifo(native("fifo").c_str(), 0644), 0);
    const struct {
        std::u16string path;
        int error;
    } cases[] = {
        {path(u"folder"), EISDIR},
        {path(u"missing/new"), ENOENT},
        {path(u"file/new"), ENOTDIR},
        {u"/dev/full", ENOSPC},
        // A FIFO without a reader fails rather than leaving the program waiting.
        {path(u"fifo"), ENXIO},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(failsWith(outcome([&] { fs_.writeFile(c.path, "bytes"); }), reasonOf(c.error)))
            << std::string(c.path.begin(), c.path.end());
    }
    EXPECT_EQ(entries(), (std::set<std::string>{"fifo", "file", "folder"}));
}

TEST_F(PosixFileSystemTest, WriteFileKeepsWhatWasWrittenWhenAWriteFails) {
    const std::string bytes = bytesOfEveryValue() + std::string(20000, 'z');
    const std::string said =
        withFileSizeLimit(4096, [&] { return outcome([&] { fs_.writeFile(path(u"partial"), bytes); }); });
    EXPECT_TRUE(failsWith(said, reasonOf(EFBIG)));
    EXPECT_EQ(contents(native("partial")), bytes.substr(0, 4096));
}

TEST_F(PosixFileSystemUnprivilegedTest, WriteFileFailsOnAReadOnlyFileAndInAReadOnlyFolder) {
    put(native("readonly"), "keep me", 0444);
    std::filesystem::create_directory(native("locked"));
    ASSERT_EQ(::chmod(native("locked").c_str(), 0555), 0);
    const std::string said = unprivileged([&] {
        return outcome([&] { fs_.writeFile(path(u"readonly"), "new"); }) + "\n" +
               outcome([&] { fs_.writeFile(path(u"locked/new"), "new"); });
    });
    const std::size_t split = said.find('\n');
    EXPECT_TRUE(failsWith(said.substr(0, split), reasonOf(EACCES)));
    EXPECT_TRUE(failsWith(said.substr(split + 1), reasonOf(EACCES)));
    EXPECT_EQ(contents(native("readonly")), "keep me");
    EXPECT_FALSE(std::filesystem::exists(native("locked/new")));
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
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) {
        GTEST_SKIP() << "there is no user \"nobody\" to own the file";
    }
    put(native("memo"), "old");
    ASSERT_EQ(::chown(native("memo").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    fs_.replaceFile(path(u"memo"), "new");
    struct stat info {};
    ASSERT_EQ(::stat(native("memo").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, nobody->pw_uid);
    EXPECT_EQ(info.st_gid, nobody->pw_gid);
    EXPECT_EQ(contents(native("memo")), "new");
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
    const struct {
        std::u16string name;
        std::string reason;
    } cases[] = {
        {u"folder", reasonOf(EISDIR)},
        {u"missing/new", reasonOf(ENOENT)},
        {u"file/new", reasonOf(ENOTDIR)},
        {u"fifo", "not a regular file"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(failsWith(outcome([&] { fs_.replaceFile(path(c.name), "bytes"); }), c.reason))
            << std::string(c.name.begin(), c.name.end());
    }
    EXPECT_EQ(entries(), (std::set<std::string>{"fifo", "file", "folder"}));
    EXPECT_EQ(contents(native("folder/inside")), "in the folder");
    EXPECT_TRUE(std::filesystem::is_fifo(native("fifo")));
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
    put(native("readonly"), "keep me", 0444);
    const std::string said =
        unprivileged([&] { return outcome([&] { fs_.replaceFile(path(u"readonly"), "new"); }); });
    EXPECT_TRUE(failsWith(said, reasonOf(EACCES)));
    EXPECT_EQ(contents(native("readonly")), "keep me");
    EXPECT_EQ(modeOf(native("readonly")), 0444u);
    EXPECT_EQ(entries(), std::set<std::string>{"readonly"});
}

TEST_F(PosixFileSystemUnprivilegedTest, ReplaceFileFailsInAReadOnlyFolder) {
    std::filesystem::create_directory(native("locked"));
    put(native("locked/memo"), "keep me", 0666);
    ASSERT_EQ(::chmod(native("locked").c_str(), 0555), 0);
    const std::string said = unprivileged([&] {
        return outcome([&] { fs_.replaceFile(path(u"locked/memo"), "new"); }) + "\n" +
               outcome([&] { fs_.replaceFile(path(u"locked/new"), "new"); });
    });
    const std::size_t split = said.find('\n');
    EXPECT_TRUE(failsWith(said.substr(0, split), reasonOf(EACCES)));
    EXPECT_TRUE(failsWith(said.substr(split + 1), reasonOf(EACCES)));
    EXPECT_EQ(contents(native("locked/memo")), "keep me");
    EXPECT_EQ(entriesIn(native("locked")), std::set<std::string>{"memo"});
}

// ---- names ----

TEST_F(PosixFileSystemTest, NamesReachTheDiskAsTheyAre) {
    const struct {
        std::u16string name;
        std::string onDisk;  // UTF-8
    } cases[] = {
        {u"with space.txt", "with space.txt"},
        {u"it's \"quoted\".txt", "it's \"quoted\".txt"},
        {u"$(touch pwned).txt", "$(touch pwned).txt"},
        {u"`touch pwned`; rm -rf x & echo.txt", "`touch pwned`; rm -rf x & echo.txt"},
        {u"-n back\\slash *.txt", "-n back\\slash *.txt"},
        {u"メモ帳 ２０２４.txt", "メモ帳 ２０２４.txt"},
        {u"𠮟る.txt", "\xF0\xA0\xAE\x9F\xE3\x82\x8B.txt"},
    };
    std::set<std::string> expected;
    for (const auto& c : cases) {
        const std::u16string file = widen(folder_) + fs_.separator() + c.name;
        const std::string label = c.onDisk;
        fs_.writeFile(file, "written");
        EXPECT_EQ(fs_.readAll(file), "written") << label;
        fs_.replaceFile(file, "replaced " + label);
        EXPECT_EQ(fs_.readAll(file), "replaced " + label) << label;
        EXPECT_EQ(fs_.fileLength(file), ("replaced " + label).size()) << label;
        EXPECT_EQ(fs_.entryKind(file), EntryKind::File) << label;
        fs_.createFolder(file + u".d");
        EXPECT_EQ(fs_.entryKind(file + u".d"), EntryKind::Folder) << label;
        EXPECT_EQ(contents(native(c.onDisk)), "replaced " + label) << label;
        expected.insert(c.onDisk);
        expected.insert(c.onDisk + ".d");
    }
    EXPECT_EQ(entries(), expected);
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST_F(PosixFileSystemTest, PathsWithoutAUtf8FormFailAndTouchNothing) {
    const std::u16string names[] = {
        u"lone high " + std::u16string(1, char16_t(0xD842)),
        u"lone low " + std::u16string(1, char16_t(0xDFB7)),
        u"reversed " + std::u16string{char16_t(0xDFB7), char16_t(0xD842)},
        u"nul\0after"s,
    };
    for (const std::u16string& name : names) {
        const std::u16string file = path(name);
        const std::string label(name.begin(), name.begin() + 8);
        EXPECT_TRUE(failsWith(outcome([&] { fs_.entryKind(file); }), "the path")) << label;
        EXPECT_TRUE(failsWith(outcome([&] { fs_.createFolder(file); }), "the path")) << label;
        EXPECT_TRUE(failsWith(outcome([&] { fs_.fileLength(file); }), "the path")) << label;
        EXPECT_TRUE(failsWith(outcome([&] { fs_.readAll(file); }), "the path")) << label;
        EXPECT_TRUE(failsWith(outcome([&] { fs_.writeFile(file, "x"); }), "the path")) << label;
        EXPECT_TRUE(failsWith(outcome([&] { fs_.replaceFile(file, "x"); }), "the path")) << label;
    }
    EXPECT_TRUE(entries().empty());
}

}  // namespace
