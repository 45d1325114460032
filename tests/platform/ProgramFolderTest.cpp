#include "platform/posix/ProgramFolder.h"
#include "tests/platform/Hex.h"

#include "ChildProcess.h"
#include "platform/posix/NativePath.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using fennelpad::posix::folderPart;
using fennelpad::posix::fromNative;
using fennelpad::posix::programFolder;
using fennelpad::test::hex;

TEST(ProgramFolder, FolderPartIsWhatComesBeforeTheLastSlash) {
    const struct {
        std::string path;
        std::string folder;
    } cases[] = {
        {"/usr/bin/fennelpad", "/usr/bin"},
        {"/opt/fennelpad/fennelpad", "/opt/fennelpad"},
        {"/fennelpad", "/"},
        {"//fennelpad", "/"},
        {"/opt//fennelpad", "/opt"},
        {"/opt/fennelpad/", "/opt/fennelpad"},
        {"fennelpad", "."},
        // A program replaced while it runs is named with this suffix.
        {"/opt/fennelpad/fennelpad (deleted)", "/opt/fennelpad"},
        {"/opt/\x83\x81\x83\x82/fennelpad", "/opt/\x83\x81\x83\x82"},
        {"/opt/two\nlines/fennelpad", "/opt/two\nlines"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(folderPart(c.path), c.folder) << c.path;
    }
}

TEST(ProgramFolder, IsTheFolderOfTheRunningProgram) {
    char* expected = ::realpath(FENNELPAD_TEST_FOLDER, nullptr);
    ASSERT_NE(expected, nullptr) << std::strerror(errno);
    const std::string folder = expected;
    std::free(expected);
    EXPECT_EQ(hex(programFolder()), hex(fromNative(folder)));
}

// ---- the probe, copied into odd folders and run there ----

// Folders below the test's own, reached one name at a time so that no path given to the kernel is
// longer than it takes.
class Tree {
public:
    Tree() {
        std::string pattern = "/tmp/fennelpad-folder-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr) {
            top_ = pattern;
            ::chmod(top_.c_str(), 0755);
        }
    }
    ~Tree() {
        if (!top_.empty()) {
            const int fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            removeBelow(fd, top_.substr(1));
            ::close(fd);
        }
    }
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    const std::string& top() const { return top_; }

    // Makes the folders and puts a copy of the probe in the last; "" when done, otherwise why not.
    std::string make(const std::vector<std::string>& names, mode_t lastMode) {
        int at = ::open(top_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (::mkdirat(at, names[i].c_str(), 0755) != 0 && errno != EEXIST) {
                ::close(at);
                return "cannot make a folder: " + std::string(std::strerror(errno));
            }
            const int next = ::openat(at, names[i].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(at);
            at = next;
            if (at < 0) {
                return "cannot open a folder";
            }
        }
        std::string said = copyProbe(at);
        if (said.empty() && ::fchmod(at, lastMode) != 0) {
            said = "cannot set the folder's mode";
        }
        ::close(at);
        return said;
    }

private:
    static std::string copyProbe(int folder) {
        const int from = ::open(FENNELPAD_PROGRAM_FOLDER_PROBE, O_RDONLY | O_CLOEXEC);
        const int to = ::openat(folder, "probe", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
        std::string said;
        char buffer[65536];
        ssize_t got = 0;
        while (from >= 0 && to >= 0 && (got = ::read(from, buffer, sizeof buffer)) > 0) {
            if (::write(to, buffer, static_cast<std::size_t>(got)) != got) {
                said = "cannot copy the probe";
                break;
            }
        }
        if (from < 0 || to < 0 || got < 0) {
            said = "cannot copy the probe";
        }
        ::close(from);
        if (to >= 0 && ::close(to) != 0) {
            said = "cannot copy the probe";
        }
        return said;
    }

    static void removeBelow(int parent, const std::string& name) {
        ::fchmodat(parent, name.c_str(), 0700, 0);
        const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            std::vector<std::string> children;
            if (DIR* dir = ::fdopendir(::dup(fd))) {
                while (const dirent* entry = ::readdir(dir)) {
                    const std::string child = entry->d_name;
                    if (child != "." && child != "..") {
                        children.push_back(child);
                    }
                }
                ::closedir(dir);
            }
            for (const std::string& child : children) {
                if (::unlinkat(fd, child.c_str(), 0) != 0) {
                    removeBelow(fd, child);
                }
            }
            ::close(fd);
        }
        ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
    }

    std::string top_;
};

// Runs the probe from inside the folder, going there one name at a time, as the given user.
std::string runProbe(const std::string& top, const std::vector<std::string>& names,
                     const std::optional<fennelpad::test::Account>& as) {
    int channel[2];
    if (::pipe(channel) != 0) {
        return "cannot make a pipe";
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(channel[1], STDOUT_FILENO);
        ::close(channel[0]);
        ::close(channel[1]);
        if (as && !fennelpad::test::become(*as).empty()) {
            ::_exit(120);
        }
        if (::chdir(top.c_str()) != 0) {
            ::_exit(121);
        }
        for (const std::string& name : names) {
            if (::chdir(name.c_str()) != 0) {
                ::_exit(122);
            }
        }
        ::execl("./probe", "probe", static_cast<char*>(nullptr));
        ::_exit(123);
    }
    ::close(channel[1]);
    std::string said;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(channel[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)) {
        if (got > 0) {
            said.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(channel[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        said += " (ended with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
    }
    return said;
}

TEST(ProgramFolder, IsFoundWhereverTheProgramLies) {
    const std::string deep(200, 'd');
    std::vector<std::string> beyondPathMax;
    for (std::size_t length = 0; length <= PATH_MAX; length += deep.size() + 1) {
        beyondPathMax.push_back(deep);
    }
    const std::vector<std::string> beyondTheFirstGuess(5, deep);
    std::vector<std::string> beyondPathMaxOddly = beyondPathMax;
    beyondPathMaxOddly.push_back("two\nlines \x83\x81 (deleted)");

    const auto nobody = ::geteuid() == 0 ? fennelpad::test::nobody() : std::nullopt;
    const struct {
        const char* label;
        std::vector<std::string> names;
        mode_t mode;
        bool asNobody;
    } cases[] = {
        {"a folder named in Shift-JIS", {"\x83\x81\x83\x82 \x83\x74\x83\x48\x83\x8B\x83\x5F"}, 0755, false},
        {"a folder named in UTF-8 with a space", {"メモ 帳"}, 0755, false},
        {"a folder that may be entered but not listed", {"execute only"}, 0711, true},
        {"a path longer than a first guess at its length", beyondTheFirstGuess, 0755, false},
        {"a path longer than PATH_MAX", beyondPathMax, 0755, false},
        {"a path longer than PATH_MAX with a line break in a name", beyondPathMaxOddly, 0755, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.asNobody && !nobody) {
            continue;  // not root: the folder's permission bits bind the test itself
        }
        Tree tree;
        ASSERT_FALSE(tree.top().empty());
        ASSERT_EQ(tree.make(c.names, c.mode), "");
        std::string expected = tree.top();
        for (const std::string& name : c.names) {
            expected += "/" + name;
        }
        EXPECT_EQ(runProbe(tree.top(), c.names, c.asNobody ? nobody : std::nullopt), hex(fromNative(expected)));
    }
}

}  // namespace
