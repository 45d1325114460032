// The channel a second start hands its file over: the path arrives whole, also one of any characters, the
// sender learns that it was taken, and another user never reaches it.
#include "platform/qt/HandOver.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fennelpad::qt::test {
namespace {

// A private folder, as the instance lock's is.
struct PrivateFolder {
    PrivateFolder() {
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QTemporaryDir dir;
    QString path() const { return dir.path(); }
};

// Sends from another thread while this one runs the listener's event loop, as two processes would.
bool sendWhileListening(const QString& folder, const std::u16string& path) {
    auto sent = std::async(std::launch::async, [&] { return HandOver::send(folder, path); });
    while (sent.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return sent.get();
}

TEST(QtHandOver, APathArrivesWholeAndTheSenderLearnsItWasTaken) {
    PrivateFolder folder;
    HandOver listener;
    std::vector<std::u16string> opened;
    ASSERT_TRUE(listener.listen(folder.path(), [&](const std::u16string& path) { opened.push_back(path); }));
    const std::vector<std::u16string> paths = {
        u"/home/user/memo.txt",
        u"/home/ユーザー/メモ 🍣.txt",
        std::u16string(u"/odd/\xDC80name\nwith a line break"),  // a byte that is not UTF-8, a LF
        std::u16string(2000, u'長'),
    };
    for (const std::u16string& path : paths) {
        EXPECT_TRUE(sendWhileListening(folder.path(), path));
        while (opened.size() < 1) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened.front(), path);
        opened.clear();
    }
}

TEST(QtHandOver, NobodyListeningMeansNothingWasTaken) {
    PrivateFolder folder;
    EXPECT_FALSE(HandOver::send(folder.path(), u"/memo.txt"));
    EXPECT_FALSE(HandOver::send(QString(), u"/memo.txt"));
}

// A socket a dead instance left behind is no obstacle to the next one.
TEST(QtHandOver, AListenerTakesOverTheSocketADeadInstanceLeft) {
    PrivateFolder folder;
    {
        HandOver first;
        ASSERT_TRUE(first.listen(folder.path(), [](const std::u16string&) {}));
    }
    QFile stale(folder.path() + QStringLiteral("/handover"));
    if (!stale.exists()) {
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.close();
    }
    HandOver second;
    bool arrived = false;
    ASSERT_TRUE(second.listen(folder.path(), [&](const std::u16string&) { arrived = true; }));
    EXPECT_TRUE(sendWhileListening(folder.path(), u"/memo.txt"));
    while (!arrived) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// The folder is the user's alone: another user's process cannot even reach the socket.
TEST(QtHandOver, AnotherUserCannotReachTheChannel) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user's process needs root to start";
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) GTEST_SKIP() << "there is no user \"nobody\"";
    PrivateFolder folder;
    HandOver listener;
    bool arrived = false;
    ASSERT_TRUE(listener.listen(folder.path(), [&](const std::u16string&) { arrived = true; }));
    const std::string socketPath = (folder.path() + QStringLiteral("/handover")).toStdString();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
        const bool reached = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::_exit(reached ? 1 : (errno == EACCES ? 0 : 2));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: another user reached the socket; 2: refused for another reason";
    QCoreApplication::processEvents();
    EXPECT_FALSE(arrived);
}

}  // namespace
}  // namespace fennelpad::qt::test
