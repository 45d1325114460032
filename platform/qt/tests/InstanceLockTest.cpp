// The single-instance lock among several users: a lock that another user planted where the program
// would look never holds it off, a live instance does, and the lock of one that died is taken over.
// Permission bits bind only users without root's override, so the program runs as an ordinary user
// (the --instance part of QtTestMain) and the other user is "nobody"; as any other user the test is
// skipped.
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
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

std::string native(const QString& path) { return QFile::encodeName(path).toStdString(); }

// What the program's part says when it took the lock at `lock` (ran without one, when empty) or found
// it held.
std::string first(const QString& lock) { return lock.isEmpty() ? "first" : "first " + native(lock); }
std::string previous(const QString& lock) { return "previous " + native(lock); }

// Runs `plant` in a child process that has become the account; true when it succeeded.
bool asAccount(const Account& account, const std::function<bool()>& plant) {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        const bool became = ::setgroups(0, nullptr) == 0 && ::setgid(account.gid) == 0 && ::setuid(account.uid) == 0;
        ::_exit(became && plant() ? 0 : 1);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool makeFolder(const std::string& path, mode_t mode) {
    return ::mkdir(path.c_str(), mode) == 0 && ::chmod(path.c_str(), mode) == 0;
}

// A lock as QLockFile writes one, of a process that lives as long as the system does, readable by no one
// but its owner.
bool plantLock(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return false;
    const char content[] = "1\nfennelpad\nsomewhere\n";
    const bool written = ::write(fd, content, sizeof content - 1) == static_cast<ssize_t>(sizeof content - 1);
    return ::close(fd) == 0 && written;
}

class InstanceLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the program and the other user as users";
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody) GTEST_SKIP() << "there is no user \"nobody\" to plant locks";
        other_ = Account{nobody->pw_uid, nobody->pw_gid};
        // Any ordinary user other than nobody will do; it needs no account of its own.
        user_ = Account{nobody->pw_uid - 1, nobody->pw_gid - 1};
        ASSERT_TRUE(freshFolders());
    }
    void TearDown() override { stopAll(); }

    // A temporary folder as the system's is (everyone may add, no one may take away another's) and a
    // home for the user, which the other user may fill first when `homeOpen` says so.
    bool freshFolders(bool homeOpen = false) {
        root_ = std::make_unique<QTemporaryDir>();
        if (!root_->isValid() || ::chmod(native(root_->path()).c_str(), 01777) != 0) return false;
        temp_ = root_->path();
        home_ = root_->filePath(QStringLiteral("home"));
        if (!makeFolder(native(home_), 0755)) return false;
        return homeOpen ? ::chmod(native(home_).c_str(), 0777) == 0 : userOwns(home_);
    }
    bool userOwns(const QString& path) const {
        return ::chmod(native(path).c_str(), 0755) == 0 && ::chown(native(path).c_str(), user_.uid, user_.gid) == 0;
    }
    void stopAll() {
        for (auto& instance : running_) {
            instance->closeWriteChannel();
            if (!instance->waitForFinished(10000)) instance->kill();
        }
        running_.clear();
    }

    QString userFolder() const { return temp_ + QStringLiteral("/fennelpad-%1").arg(user_.uid); }
    QString cacheLock() const { return home_ + QStringLiteral("/.cache/fennelpad/fennelpad.lock"); }

    // Starts the program's part as the user, without a runtime folder unless one is given; it keeps
    // what it took until the test ends or kills it. "first <lock>" or "previous <lock>".
    std::string start(const QString& runtime = {}) {
        auto instance = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("XDG_CACHE_HOME"));
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        if (!runtime.isEmpty()) environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment.insert(QStringLiteral("TMPDIR"), temp_);
        environment.insert(QStringLiteral("HOME"), home_);
        instance->setProcessEnvironment(environment);
        instance->start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--instance"), QString::number(user_.uid), QString::number(user_.gid)});
        if (!instance->waitForReadyRead(15000)) return "no answer: " + instance->readAllStandardError().toStdString();
        const std::string said = instance->readLine().trimmed().toStdString();
        running_.push_back(std::move(instance));
        return said;
    }

    std::unique_ptr<QTemporaryDir> root_;
    QString temp_;
    QString home_;
    Account other_{};
    Account user_{};
    std::vector<std::unique_ptr<QProcess>> running_;
};

TEST_F(InstanceLockTest, TheLockLivesInAFolderOnlyTheUserCanWrite) {
    const QString ownRuntime = root_->filePath(QStringLiteral("run-own"));
    ASSERT_TRUE(makeFolder(native(ownRuntime), 0700));
    ASSERT_EQ(::chown(native(ownRuntime).c_str(), user_.uid, user_.gid), 0);
    const QString sharedRuntime = root_->filePath(QStringLiteral("run-shared"));
    ASSERT_TRUE(asAccount(other_, [&] { return makeFolder(native(sharedRuntime), 0777); }));

    // The user's own runtime folder first; one that another user owns is passed over.
    EXPECT_EQ(start(ownRuntime), first(ownRuntime + QStringLiteral("/fennelpad.lock")));
    EXPECT_EQ(start(sharedRuntime), first(userFolder() + QStringLiteral("/fennelpad.lock")));
    struct stat made {};
    ASSERT_EQ(::lstat(native(userFolder()).c_str(), &made), 0);
    EXPECT_TRUE(S_ISDIR(made.st_mode));
    EXPECT_EQ(made.st_uid, user_.uid);
    EXPECT_EQ(made.st_mode & 07777, 0700u);
}

TEST_F(InstanceLockTest, ALockAnotherUserPlantedNeverHoldsTheProgramOff) {
    struct Case {
        const char* name;
        std::function<bool()> plant;  // as the other user
        bool cached;                  // the lock then lives in the user's cache folder; else there is none
    };
    const std::vector<Case> cases = {
        {"a folder under the user's name with a lock in it",
         [&] {
             const std::string folder = native(userFolder());
             return makeFolder(folder, 0777) && plantLock(folder + "/fennelpad.lock") &&
                    plantLock(folder + ".lock");  // where the lock once lived
         },
         true},
        {"a link under the user's name to a folder the user may write",
         [&] {
             const std::string folder = native(userFolder());
             return makeFolder(folder + "-decoy", 0777) && ::symlink((folder + "-decoy").c_str(), folder.c_str()) == 0;
         },
         true},
        {"a folder under the user's name and the user's cache folder too",
         [&] {
             const std::string folder = native(userFolder());
             const std::string cache = native(home_) + "/.cache";
             return makeFolder(folder, 0777) && plantLock(folder + "/fennelpad.lock") && makeFolder(cache, 0755) &&
                    makeFolder(cache + "/fennelpad", 0777);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stopAll();
        ASSERT_TRUE(freshFolders(true));
        ASSERT_TRUE(asAccount(other_, c.plant));
        ASSERT_TRUE(userOwns(home_));
        const QString lock = c.cached ? cacheLock() : QString();
        EXPECT_EQ(start(), first(lock)) << "the start is not refused";
        if (!lock.isEmpty()) {
            EXPECT_EQ(start(), previous(lock)) << "the first still runs";
        }
    }
}

TEST_F(InstanceLockTest, ALiveInstanceHoldsTheLockAndADeadOnesLockIsTakenOver) {
    const QString lock = userFolder() + QStringLiteral("/fennelpad.lock");
    ASSERT_EQ(start(), first(lock));
    EXPECT_EQ(start(), previous(lock));
    // The first dies without letting go.
    running_.front()->kill();
    ASSERT_TRUE(running_.front()->waitForFinished(10000));
    ASSERT_TRUE(QFile::exists(lock)) << "left behind";
    EXPECT_EQ(start(), first(lock));
}

}  // namespace
}  // namespace fennelpad::qt::test
