// The single-instance lock: one for each user of the machine, whatever a start's environment says. Only a
// live instance of the same user holds it, it is free the moment that instance dies, and nothing that
// lies in the folders and nothing that another user does holds the program off.
//
// Each test is a machine of its own: its starts (qt_instance_lock_probe) see the test's folders as
// /run/user and /tmp. Permission bits bind only users without root's override, so the starts run as
// "nobody" and as a user who needs no account; the test itself plays root, and root is another user too.
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fennelpad::qt::test {
namespace {

struct Account {
    uid_t uid;
    gid_t gid;
};
constexpr Account kRoot{0, 0};

std::string number(uid_t uid) { return std::to_string(uid); }

// What a start's environment may say about where things go; every start begins with none of them.
const char* const kMovingVariables[] = {"XDG_RUNTIME_DIR", "TMPDIR",          "HOME",
                                        "XDG_CACHE_HOME",  "XDG_CONFIG_HOME", "XDG_DATA_HOME"};

struct Environment {
    const char* name;
    std::vector<std::pair<const char*, std::string>> variables;
};

bool made(const std::string& path, mode_t mode, const Account& owner) {
    return ::mkdir(path.c_str(), mode) == 0 && ::chmod(path.c_str(), mode) == 0 &&
           ::chown(path.c_str(), owner.uid, owner.gid) == 0;
}

bool written(const std::string& path, const std::string& content, mode_t mode, const Account& owner) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
    if (fd < 0) return false;
    const bool all = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    return ::close(fd) == 0 && all && ::chmod(path.c_str(), mode) == 0 &&
           ::chown(path.c_str(), owner.uid, owner.gid) == 0;
}

class InstanceLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to give each start a machine and a user";
        struct stat runUser {};
        if (::stat("/run/user", &runUser) != 0 || !S_ISDIR(runUser.st_mode))
            GTEST_SKIP() << "there is no /run/user for a machine's own to take the place of";
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody) GTEST_SKIP() << "there is no user \"nobody\" to run the starts as";
        user_ = Account{nobody->pw_uid, nobody->pw_gid};
        other_ = Account{nobody->pw_uid - 1, nobody->pw_gid - 1};
        ASSERT_TRUE(freshMachine(false));
    }
    void TearDown() override { stopAll(); }

    // /run/user as a login manager keeps it, with the runtime folders of the users given, and /tmp as the
    // system's: everyone may add, no one may take away another's.
    bool freshMachine(bool loggedIn, const std::vector<Account>& users = {}) {
        stopAll();
        machine_ = std::make_unique<QTemporaryDir>();
        if (!machine_->isValid()) return false;
        runUser_ = QFile::encodeName(machine_->filePath(QStringLiteral("run-user"))).toStdString();
        tmp_ = QFile::encodeName(machine_->filePath(QStringLiteral("tmp"))).toStdString();
        if (!made(runUser_, 0755, kRoot) || !made(tmp_, 01777, kRoot)) return false;
        std::vector<Account> everyone = users;
        everyone.push_back(user_);
        for (const Account& account : everyone) {
            if (loggedIn && ::access(where(runtime(account)).c_str(), F_OK) != 0 &&
                !made(where(runtime(account)), 0700, account))
                return false;
        }
        // The user's home, and a folder of the user's that a session of its own names for everything.
        return made(where("/tmp/home"), 0700, user_) && made(where("/tmp/elsewhere"), 0700, user_);
    }

    static std::string runtime(const Account& account) { return "/run/user/" + number(account.uid); }
    std::string temporaryFolder() const { return "/tmp/fennelpad-" + number(user_.uid); }

    // Where a path as the starts see it is on this machine.
    std::string where(const std::string& seen) const {
        if (seen.rfind("/run/user", 0) == 0) return runUser_ + seen.substr(9);
        if (seen.rfind("/tmp", 0) == 0) return tmp_ + seen.substr(4);
        ADD_FAILURE() << seen << " is on no folder of the machine";
        return seen;
    }

    static std::vector<Environment> environments(const Account& who) {
        return {
            {"a login session", {{"XDG_RUNTIME_DIR", runtime(who)}, {"HOME", "/tmp/home"}}},
            {"nothing set, as from su or cron", {}},
            {"a session that names folders of its own",
             {{"XDG_RUNTIME_DIR", "/tmp/elsewhere"},
              {"TMPDIR", "/tmp/elsewhere"},
              {"HOME", "/tmp/elsewhere"},
              {"XDG_CACHE_HOME", "/tmp/elsewhere/cache"}}},
        };
    }

    // Starts the program as far as its lock, as `who`, and says what it found: "first" or "previous". It
    // keeps what it took until stopAll, or until it is killed.
    std::string start(const Account& who, const Environment& environment = {}, bool withChild = false) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        for (const char* name : kMovingVariables) variables.remove(QString::fromLatin1(name));
        for (const auto& [name, value] : environment.variables)
            variables.insert(QString::fromLatin1(name), QString::fromStdString(value));
        process->setProcessEnvironment(variables);
        QStringList arguments = {QString::fromStdString(runUser_), QString::fromStdString(tmp_),
                                 QString::number(who.uid), QString::number(who.gid)};
        // The child lives on until the test closes its end of the pipe, not when the holder's input closes.
        int channel[2] = {-1, -1};
        if (withChild) {
            if (::pipe(channel) != 0 || ::fcntl(channel[1], F_SETFD, FD_CLOEXEC) != 0) return "no pipe for the child";
            childPipes_.push_back(channel[1]);
            arguments << QString::number(channel[0]);
        }
        process->start(QStringLiteral(FENNELPAD_INSTANCE_PROBE), arguments);
        const std::string said = line(*process);
        if (withChild) {
            ::close(channel[0]);
            const std::string child = line(*process);
            if (child.rfind("child ", 0) == 0) children_.push_back(static_cast<pid_t>(std::stol(child.substr(6))));
        }
        running_.push_back(std::move(process));
        return said;
    }
    static std::string line(QProcess& process) {
        while (!process.canReadLine()) {
            if (!process.waitForReadyRead(20000)) return "no answer: " + process.readAllStandardError().toStdString();
        }
        return process.readLine().trimmed().toStdString();
    }

    void stopAll() {
        for (auto& process : running_) {
            process->closeWriteChannel();
            if (!process->waitForFinished(10000)) process->kill();
        }
        running_.clear();
        for (const int fd : childPipes_) ::close(fd);
        childPipes_.clear();
        children_.clear();
        for (const int fd : held_) ::close(fd);
        held_.clear();
    }

    // A live process of another user (root, here) holds a lock on the folder.
    bool heldByAnother(const std::string& seen) {
        const int fd = ::open(where(seen).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return false;
        held_.push_back(fd);
        return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    }

    std::unique_ptr<QTemporaryDir> machine_;
    std::string runUser_;
    std::string tmp_;
    Account user_{};
    Account other_{};
    std::vector<std::unique_ptr<QProcess>> running_;
    std::vector<pid_t> children_;
    std::vector<int> childPipes_;
    std::vector<int> held_;
};

TEST_F(InstanceLockTest, OneUserMeetsItsInstanceWhateverTheEnvironmentSays) {
    // Root too: Qt makes the runtime folder that XDG_RUNTIME_DIR names where the user may, and root may.
    for (const Account& who : {user_, kRoot}) {
        SCOPED_TRACE(who.uid == 0 ? "as root" : "as the user");
        for (const bool loggedIn : {true, false}) {
            SCOPED_TRACE(loggedIn ? "with a runtime folder" : "without a runtime folder");
            for (const Environment& first : environments(who)) {
                SCOPED_TRACE(std::string("the first started from ") + first.name);
                ASSERT_TRUE(freshMachine(loggedIn, {who}));
                EXPECT_EQ(start(who, first), "first");
                for (const Environment& second : environments(who)) {
                    EXPECT_EQ(start(who, second), "previous") << "a start from " << second.name;
                }
            }
            // What is locked: the program's own folder in the runtime folder and in /tmp, private to the user.
            std::vector<std::string> folders = {"/tmp/fennelpad-" + number(who.uid)};
            if (loggedIn) folders.push_back(runtime(who) + "/fennelpad");
            for (const std::string& folder : folders) {
                struct stat lock {};
                if (::lstat(where(folder).c_str(), &lock) == 0) {
                    EXPECT_TRUE(S_ISDIR(lock.st_mode)) << folder;
                    EXPECT_EQ(lock.st_uid, who.uid) << folder;
                    EXPECT_EQ(lock.st_mode & 07777, 0700u) << folder;
                } else {
                    ADD_FAILURE() << "there is no " << folder;
                }
            }
        }
    }
}

TEST_F(InstanceLockTest, TheRuntimeFolderMayComeAndGoBetweenStarts) {
    const auto comes = [this] { return made(where(runtime(user_)), 0700, user_); };
    const auto goes = [this] {
        std::error_code failed;
        std::filesystem::remove_all(where(runtime(user_)), failed);
        return !failed;
    };
    const struct {
        const char* name;
        bool loggedIn;  // at the first start
        std::vector<std::function<bool()>> changes;
    } cases[] = {
        {"a login after the first start", false, {comes}},
        {"the last logout after the first start", true, {goes}},
        {"a logout and a login again", true, {goes, comes}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(freshMachine(c.loggedIn));
        EXPECT_EQ(start(user_), "first");
        for (const auto& change : c.changes) {
            ASSERT_TRUE(change());
            EXPECT_EQ(start(user_), "previous");
        }
    }
}

TEST_F(InstanceLockTest, TheLockIsFreeTheMomentItsHolderIsKilled) {
    for (const bool loggedIn : {true, false}) {
        SCOPED_TRACE(loggedIn ? "with a runtime folder" : "without a runtime folder");
        ASSERT_TRUE(freshMachine(loggedIn));
        // The holder has started a program of its own (as the instance starts a file browser), which lives on.
        ASSERT_EQ(start(user_, {}, true), "first");
        ASSERT_EQ(children_.size(), 1u);
        QProcess& holder = *running_.back();
        ASSERT_EQ(::kill(static_cast<pid_t>(holder.processId()), SIGKILL), 0);
        ASSERT_TRUE(holder.waitForFinished(10000));
        ASSERT_EQ(::kill(children_.back(), 0), 0) << "the holder's child is gone";
        EXPECT_EQ(start(user_), "first") << "the killed holder (or its child) still holds the lock";
        EXPECT_EQ(start(user_), "previous");
    }
}

TEST_F(InstanceLockTest, NothingLyingInTheFoldersHoldsTheProgramOff) {
    // A process of the user's that merely has the program's name.
    QTemporaryDir namesakeFolder;
    const QString namesakeProgram = namesakeFolder.filePath(QStringLiteral("fennelpad"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(FENNELPAD_INSTANCE_PROBE), namesakeProgram));
    ASSERT_EQ(::chmod(QFile::encodeName(namesakeFolder.path()).constData(), 0755), 0);
    QProcess namesakeProcess;
    namesakeProcess.setChildProcessModifier([this] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(user_.gid) != 0 || ::setuid(user_.uid) != 0) ::_exit(2);
    });
    namesakeProcess.start(namesakeProgram, {QStringLiteral("--linger")});
    ASSERT_TRUE(namesakeProcess.waitForStarted(10000));
    const std::string host = QSysInfo::machineHostName().toStdString();

    struct Thing {
        const char* name;
        std::function<bool(const std::string&)> put;  // at the path on the machine, as the user's
    };
    const std::vector<Thing> things = {
        {"an empty file", [&](const std::string& path) { return written(path, "", 0600, user_); }},
        {"garbage",
         [&](const std::string& path) { return written(path, std::string("\0\xff\n\n\x83", 5), 0600, user_); }},
        {"a lock of another host",
         [&](const std::string& path) { return written(path, "4242\nfennelpad\nelsewhere\n", 0600, user_); }},
        {"a lock of a live process that has the program's name",
         [&](const std::string& path) {
             return written(path, std::to_string(namesakeProcess.processId()) + "\nfennelpad\n" + host + "\n", 0644,
                            user_);
         }},
        {"an unreadable file",
         [&](const std::string& path) { return written(path, "1\nfennelpad\n" + host + "\n", 0, user_); }},
        {"a folder",
         [&](const std::string& path) { return made(path, 0700, user_) && made(path + "/x", 0700, user_); }},
    };
    struct Place {
        const char* name;
        bool loggedIn;
        std::string path;
        bool otherTookTemporaryFolder;  // another user made the user's folder in /tmp first
    };
    const std::vector<Place> places = {
        {"the runtime folder's old lock", true, runtime(user_) + "/fennelpad.lock", false},
        {"the old lock in the user's folder in /tmp", false, temporaryFolder() + "/fennelpad.lock", false},
        {"the old lock in the cache folder", false, "/tmp/home/.cache/fennelpad/fennelpad.lock", true},
        {"where the lock goes in the runtime folder", true, runtime(user_) + "/fennelpad", false},
    };
    for (const Place& place : places) {
        for (const Thing& thing : things) {
            SCOPED_TRACE(std::string(thing.name) + " as " + place.name);
            ASSERT_TRUE(freshMachine(place.loggedIn));
            if (place.otherTookTemporaryFolder) {
                ASSERT_TRUE(made(where(temporaryFolder()), 0777, other_));
            }
            // The folders up to the place, as the user's.
            std::string folder = place.path.substr(0, place.path.rfind('/'));
            std::vector<std::string> missing;
            for (; ::access(where(folder).c_str(), F_OK) != 0; folder = folder.substr(0, folder.rfind('/')))
                missing.push_back(folder);
            for (auto it = missing.rbegin(); it != missing.rend(); ++it)
                ASSERT_TRUE(made(where(*it), 0700, user_)) << *it;
            ASSERT_TRUE(thing.put(where(place.path)));

            Environment environment{"", {{"HOME", "/tmp/home"}}};
            if (place.loggedIn) environment.variables.emplace_back("XDG_RUNTIME_DIR", runtime(user_));
            EXPECT_EQ(start(user_, environment), "first") << "the start was refused";
            // With the user's folder in /tmp taken by another user there is no lock to be had.
            if (!place.otherTookTemporaryFolder) {
                EXPECT_EQ(start(user_, environment), "previous") << "the lock no longer holds";
            }
        }
    }
    namesakeProcess.kill();
    namesakeProcess.waitForFinished(10000);
}

TEST_F(InstanceLockTest, AFolderThatAnotherUserControlsIsNeverTrusted) {
    const std::string rootsFolder = "/tmp/fennelpad-0";
    const std::string usersFolder = runtime(user_) + "/fennelpad";
    struct Case {
        const char* name;
        Account who;                  // who starts the program
        std::function<bool()> plant;  // what another user did before (played by root)
        std::string held;             // a folder that a live process of another user locks
        bool guarded;                 // the lock is had elsewhere; else there is none to be had
    };
    const std::vector<Case> cases = {
        {"the user's folder in /tmp made first by another user, open to all", user_,
         [&] { return made(where(temporaryFolder()), 0777, other_); }, temporaryFolder(), false},
        {"the user's folder in /tmp made first by another user, closed to the user", user_,
         [&] { return made(where(temporaryFolder()), 0700, other_); }, temporaryFolder(), false},
        {"root's folder in /tmp made first by another user", kRoot,
         [&] { return made(where(rootsFolder), 0700, other_); }, rootsFolder, false},
        {"a link of another user's there, to a folder of the user's", user_,
         [&] {
             return made(where("/tmp/decoy"), 0700, user_) &&
                    ::symlink("/tmp/decoy", where(temporaryFolder()).c_str()) == 0 &&
                    ::lchown(where(temporaryFolder()).c_str(), other_.uid, other_.gid) == 0;
         },
         "/tmp/decoy", false},
        {"the user's folder in /tmp, which others may open", user_,
         [&] { return made(where(temporaryFolder()), 0755, user_); }, temporaryFolder(), false},
        {"a runtime folder of another user's, closed to the user", user_,
         [&] { return made(where(runtime(user_)), 0700, other_) && made(where(usersFolder), 0700, other_); },
         usersFolder, true},
        // Anyone may put a folder there or take it away, so what lies there may be anyone's.
        {"a runtime folder of another user's, open to all", user_,
         [&] { return made(where(runtime(user_)), 0777, other_) && made(where(usersFolder), 0700, user_); },
         usersFolder, true},
        {"the user's runtime folder, open to all", user_,
         [&] { return made(where(runtime(user_)), 0777, user_) && made(where(usersFolder), 0700, user_); }, usersFolder,
         true},
        {"another user's folder in the user's runtime folder", user_,
         [&] { return made(where(runtime(user_)), 0700, user_) && made(where(usersFolder), 0700, other_); },
         usersFolder, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(freshMachine(false));
        ASSERT_TRUE(c.plant());
        ASSERT_TRUE(heldByAnother(c.held));
        const Environment environment{"", {{"HOME", "/tmp/home"}}};
        EXPECT_EQ(start(c.who, environment), "first") << "the start was refused";
        if (c.guarded) {
            EXPECT_EQ(start(c.who, environment), "previous") << "the lock in /tmp no longer holds";
        }
    }
}

TEST_F(InstanceLockTest, AnotherUsersInstanceNeverCounts) {
    const struct {
        const char* name;
        Account first;
        Account second;
    } pairs[] = {
        {"root, then the user", kRoot, user_},
        {"the user, then root", user_, kRoot},
        {"the user, then another", user_, other_},
    };
    for (const bool loggedIn : {true, false}) {
        SCOPED_TRACE(loggedIn ? "with runtime folders" : "without runtime folders");
        for (const auto& pair : pairs) {
            SCOPED_TRACE(pair.name);
            ASSERT_TRUE(freshMachine(loggedIn, {kRoot, other_}));
            EXPECT_EQ(start(pair.first), "first");
            EXPECT_EQ(start(pair.second), "first") << "the other user's instance counted";
            EXPECT_EQ(start(pair.second), "previous");
            EXPECT_EQ(start(pair.first), "previous");
        }
    }
}

}  // namespace
}  // namespace fennelpad::qt::test
