// The tray icon on a desktop whose notification area is a StatusNotifierItem host (KDE Plasma, GNOME with
// AppIndicator, most panels today): the icon reaches the host over D-Bus as pictures of several sizes.
// This test program starts its own Xvfb and session bus, and plays the host's StatusNotifierWatcher
// itself, on a connection and thread of its own; no XEmbed tray exists, so an icon that shows took the
// D-Bus path. A watcher that comes only after the program started is played in the same way, to a process
// of this test program started with --watch on a session bus of the test's own.
#include "TestSupport.h"

#include "platform/qt/Application.h"
#include "platform/qt/QtPlatform.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QImage>
#include <QSystemTrayIcon>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

extern char** environ;

namespace fennelpad::qt::test {
namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");

struct Picture {
    int width = 0;
    int height = 0;
    QByteArray argb;  // ARGB32 in network byte order, as the StatusNotifierItem protocol sends it
};

// Enough of a StatusNotifierWatcher for Qt to take the D-Bus path: a host is registered, and each item
// that registers has its IconPixmap read.
class Watcher : public QDBusVirtualObject {
public:
    // `connection` names the watcher's connection; each watcher of the process has its own.
    bool start(const QString& address, const QString& connection = QStringLiteral("watcher")) {
        connection_ = connection;
        bus_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, connection));
        return bus_->isConnected() && bus_->registerVirtualObject(kWatcherPath, this) &&
               bus_->registerService(kWatcherService);
    }
    void stop() {
        bus_.reset();
        QDBusConnection::disconnectFromBus(connection_);
    }

    std::vector<Picture> pictures() {
        std::lock_guard lock(mutex_);
        return pictures_;
    }
    bool read() {
        std::lock_guard lock(mutex_);
        return read_;
    }
    // How many times an item's pictures were read.
    int reads() {
        std::lock_guard lock(mutex_);
        return reads_;
    }

    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"org.kde.StatusNotifierWatcher\">"
            "<method name=\"RegisterStatusNotifierItem\">"
            "<arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
            "<property name=\"RegisteredStatusNotifierItems\" type=\"as\" access=\"read\"/>"
            "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
            "<property name=\"ProtocolVersion\" type=\"i\" access=\"read\"/>"
            "</interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() == QLatin1String("Introspect")) {
            connection.send(
                message.createReply(QStringLiteral("<node>") + introspect(kWatcherPath) + QStringLiteral("</node>")));
        } else if (message.member() == QLatin1String("Get")) {
            const QString name = message.arguments().value(1).toString();
            QVariant value = QStringList();
            if (name == QLatin1String("IsStatusNotifierHostRegistered")) value = true;
            if (name == QLatin1String("ProtocolVersion")) value = 0;
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
        } else if (message.member() == QLatin1String("RegisterStatusNotifierItem")) {
            connection.send(message.createReply());
            readIcon(connection, message.arguments().value(0).toString(), message.service());
        } else {
            connection.send(message.createReply());
        }
        return true;
    }

private:
    // An item names itself by a service or by a path on the caller's connection.
    void readIcon(const QDBusConnection& connection, const QString& item, const QString& caller) {
        const bool path = item.startsWith(u'/');
        QDBusMessage get =
            QDBusMessage::createMethodCall(path ? caller : item, path ? item : QStringLiteral("/StatusNotifierItem"),
                                           QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("IconPixmap");
        auto* pending = new QDBusPendingCallWatcher(connection.asyncCall(get), this);
        QObject::connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
            call->deleteLater();
            std::vector<Picture> pictures;
            const QDBusMessage reply = call->reply();
            if (reply.type() == QDBusMessage::ReplyMessage) {
                const QDBusArgument list =
                    reply.arguments().value(0).value<QDBusVariant>().variant().value<QDBusArgument>();
                list.beginArray();
                while (!list.atEnd()) {
                    Picture picture;
                    list.beginStructure();
                    list >> picture.width >> picture.height >> picture.argb;
                    list.endStructure();
                    pictures.push_back(picture);
                }
                list.endArray();
            }
            std::lock_guard lock(mutex_);
            pictures_ = pictures;
            read_ = true;
            ++reads_;
        });
    }

    QString connection_;
    std::unique_ptr<QDBusConnection> bus_;
    std::mutex mutex_;
    std::vector<Picture> pictures_;
    bool read_ = false;
    int reads_ = 0;
};

Watcher* theWatcher = nullptr;

QImage fromNetworkArgb(const Picture& picture) {
    QImage image(picture.width, picture.height, QImage::Format_ARGB32);
    const auto* bytes = reinterpret_cast<const uchar*>(picture.argb.constData());
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const uchar* p = bytes + 4 * (y * picture.width + x);
            image.setPixel(x, y, qRgba(p[1], p[2], p[3], p[0]));
        }
    return image;
}

// The icon of the form's window, with its mouse messages, its picture and no tip.
platform::TrayIconRequest requestOf(const platform::Form& form) {
    return platform::TrayIconRequest{
        form.hWnd(), 1, platform::kNifMessage | platform::kNifIcon | platform::kNifTip, 0x200, form.iconHandle(), {}};
}

TEST(StatusNotifierTrayIcon, TheHostGetsTheIconDrawnAtEachTraySize) {
    QtPlatform platform;
    Recorder events;
    auto form = platform.createForm(testDesign(), events);
    form->show();
    const platform::TrayIconRequest record = requestOf(*form);
    ASSERT_EQ(platform.shellNotifyIcon(platform::NIM_ADD, record), 1) << "the D-Bus host is taken";

    // The item is served from this thread: its events run until the host has read the pictures.
    for (int i = 0; i < 500 && !theWatcher->read(); ++i) {
        platform.doEvents();
        QTest::qSleep(10);
    }
    ASSERT_TRUE(theWatcher->read()) << "the host never read the icon";
    const std::vector<Picture> pictures = theWatcher->pictures();

    // Qt sends no picture above 64 pixels over the bus; every other size of the tray's set arrives.
    std::vector<int> sizes;
    for (const Picture& picture : pictures) {
        SCOPED_TRACE(picture.width);
        EXPECT_EQ(picture.width, picture.height);
        ASSERT_EQ(picture.argb.size(), 4 * picture.width * picture.height);
        sizes.push_back(picture.width);
        // As the pixmap holds it: premultiplied, and back.
        const QImage committed = QImage(QStringLiteral(FENNELPAD_RESOURCES_DIR "/fennelpad-%1.png").arg(picture.width))
                                     .convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                     .convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(fromNetworkArgb(picture), committed);
    }
    EXPECT_EQ(sizes, (std::vector<int>{16, 22, 24, 32, 44, 48, 64}));
    EXPECT_EQ(platform.shellNotifyIcon(platform::NIM_DELETE, record), 1);
}

// Starts a program that says, on descriptor `fd` of its own, a line once it is ready.
pid_t spawnReporting(std::vector<std::string> arguments, int fd, const std::string& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_adddup2(&actions, fd, 3);
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? 0 : pid;
}

// The first line a started program writes to the pipe; empty if it ends first.
std::string readLine(int fd) {
    std::string line;
    char c = 0;
    while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
    return line;
}

struct Session;
Session* theSession = nullptr;

struct Session {
    std::vector<pid_t> started;
    std::string folder;

    ~Session() {
        for (auto it = started.rbegin(); it != started.rend(); ++it) {
            ::kill(*it, SIGTERM);
            ::waitpid(*it, nullptr, 0);
        }
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }

    // A display and a session bus of this test's own, in the environment for the toolkit.
    bool start() {
        std::string pattern = (std::filesystem::temp_directory_path() / "fennelpad-sni-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) return false;
        folder = pattern;
        const std::string log = folder + "/session.log";
        ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        const auto report = [&](std::vector<std::string> arguments) {
            int ready[2];
            if (::pipe2(ready, O_CLOEXEC) != 0) return std::string();
            const pid_t pid = spawnReporting(std::move(arguments), ready[1], log);
            ::close(ready[1]);
            if (pid) started.push_back(pid);
            std::string line = pid ? readLine(ready[0]) : std::string();
            ::close(ready[0]);
            return line;
        };
        const std::string display =
            report({"Xvfb", "-displayfd", "3", "-screen", "0", "640x480x24", "-nolisten", "tcp"});
        if (display.empty()) return false;
        ::setenv("DISPLAY", (":" + display).c_str(), 1);
        const std::string bus = report(
            {"dbus-daemon", "--session", "--nofork", "--print-address=3", "--address=unix:path=" + folder + "/bus"});
        if (bus.empty()) return false;
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        return true;
    }
};

// --- a watcher that comes later ---------------------------------------------------------------------

class HostChanges : public Recorder {
public:
    std::vector<bool> changes;
    void Form_TrayHostChanged(bool present) override { changes.push_back(present); }
};

// The --watch process: a start-up form shown without a tray host, telling each change it hears of and
// adding its icon to a host that comes. Ended by a signal.
int watch(int argc, char** argv) {
    Application application(argc, argv);
    QtPlatform platform;
    HostChanges events;
    platform::FormDesign design = testDesign();
    design.startupForm = true;
    std::unique_ptr<platform::Form> form = platform.createForm(design, events);
    form->show();
    std::cout << (platform.trayHostPresent() ? "present" : "absent") << std::endl;
    for (std::size_t told = 0;; platform.doEventsWaiting(1000)) {
        for (; told < events.changes.size(); ++told) {
            std::cout << "changed " << (events.changes[told] ? "present" : "absent") << std::endl;
            if (events.changes[told])
                std::cout << "added " << platform.shellNotifyIcon(platform::NIM_ADD, requestOf(*form)) << std::endl;
            else
                std::cout << (platform.trayIcon(form->hWnd(), 1) ? "icon kept" : "icon gone") << std::endl;
        }
    }
}

// A line from a started program within `limit`; "nothing" if none came.
std::string lineWithin(int fd, std::chrono::seconds limit) {
    std::string line;
    const auto until = std::chrono::steady_clock::now() + limit;
    for (char c = 0;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd ready{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) return "nothing";
        if (::read(fd, &c, 1) != 1) return "nothing";
        if (c == '\n') return line;
        line += c;
    }
}

// Waits for the watcher to have read an item's pictures `count` times.
bool picturesRead(Watcher& watcher, int count) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (watcher.reads() < count) {
        if (std::chrono::steady_clock::now() >= until) return false;
        QThread::msleep(10);
    }
    return true;
}

// Qt looks for a watcher once in a process, and a process that asked while there was none would never
// use one. The program asks nothing of Qt before a host is there: a watcher that comes later is told, the
// icon goes to it, the icon goes with it, and a watcher that comes again takes the next icon.
TEST(StatusNotifierTrayIcon, AWatcherThatComesAfterTheProgramIsToldAndTakesTheIcon) {
    Session& session = *theSession;
    int ready[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    const pid_t daemon = spawnReporting({"dbus-daemon", "--session", "--nofork", "--print-address=3",
                                         "--address=unix:path=" + session.folder + "/later"},
                                        ready[1], session.folder + "/session.log");
    ::close(ready[1]);
    ASSERT_NE(daemon, 0);
    session.started.push_back(daemon);
    const std::string address = readLine(ready[0]);
    ::close(ready[0]);
    ASSERT_FALSE(address.empty());

    int output[2];
    ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0);
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable)
        if (std::string(*variable).rfind("DBUS_SESSION_BUS_ADDRESS=", 0) != 0) environment.emplace_back(*variable);
    environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + address);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    std::vector<char*> envp;
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::string self = std::filesystem::canonical("/proc/self/exe").string();
    std::string mode = "--watch";
    char* argv[] = {self.data(), mode.data(), nullptr};
    pid_t watching = 0;
    ASSERT_EQ(posix_spawn(&watching, self.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    session.started.push_back(watching);

    EXPECT_EQ(lineWithin(output[0], std::chrono::seconds(30)), "absent");
    QThread thread;
    Watcher late;
    late.moveToThread(&thread);
    thread.start();
    const QString bus = QString::fromStdString(address);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round == 1 ? "the watcher's first start" : "the watcher started again");
        bool watchingBus = false;
        QMetaObject::invokeMethod(
            &late, [&] { watchingBus = late.start(bus, QStringLiteral("late-watcher")); },
            Qt::BlockingQueuedConnection);
        ASSERT_TRUE(watchingBus);
        EXPECT_EQ(lineWithin(output[0], std::chrono::seconds(30)), "changed present");
        EXPECT_EQ(lineWithin(output[0], std::chrono::seconds(30)), "added 1");
        EXPECT_TRUE(picturesRead(late, round)) << "the icon never reached the watcher over the bus";
        QMetaObject::invokeMethod(
            &late, [&] { late.stop(); }, Qt::BlockingQueuedConnection);
        EXPECT_EQ(lineWithin(output[0], std::chrono::seconds(30)), "changed absent");
        EXPECT_EQ(lineWithin(output[0], std::chrono::seconds(30)), "icon gone");
    }
    thread.quit();
    thread.wait();
    ::close(output[0]);
}

}  // namespace
}  // namespace fennelpad::qt::test

int main(int argc, char** argv) {
    using namespace fennelpad::qt::test;
    if (argc >= 2 && std::string(argv[1]) == "--watch") return watch(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    Session session;
    theSession = &session;
    if (!session.start()) {
        std::fprintf(stderr, "qt_status_notifier_tests: Xvfb or dbus-daemon did not start\n");
        return 1;
    }
    int result = 0;
    {
        fennelpad::qt::Application application(argc, argv);
        // The host must be there before the toolkit first asks for a notification area.
        QThread thread;
        Watcher watcher;
        watcher.moveToThread(&thread);
        thread.start();
        bool watching = false;
        const QString address = QString::fromLocal8Bit(std::getenv("DBUS_SESSION_BUS_ADDRESS"));
        QMetaObject::invokeMethod(
            &watcher, [&] { watching = watcher.start(address); }, Qt::BlockingQueuedConnection);
        theWatcher = &watcher;
        if (!watching) {
            std::fprintf(stderr, "qt_status_notifier_tests: the watcher could not take its name on the bus\n");
            result = 1;
        } else {
            result = RUN_ALL_TESTS();
        }
        QMetaObject::invokeMethod(
            &watcher, [&] { watcher.stop(); }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
    return result;
}
