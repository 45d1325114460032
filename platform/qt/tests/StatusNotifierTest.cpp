// The tray icon on a desktop whose notification area is a StatusNotifierItem host (KDE Plasma, GNOME with
// AppIndicator, most panels today): the icon reaches the host over D-Bus as pictures of several sizes.
// This test program starts its own Xvfb and session bus, and plays the host's StatusNotifierWatcher
// itself, on a connection and thread of its own; no XEmbed tray exists, so an icon that shows took the
// D-Bus path. A watcher that comes only after the program started is played in the same way, to a process
// of this test program started with --watch on a session bus of the test's own.
#include "PrivateDesktop.h"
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

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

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

PrivateDesktop* theDesktop = nullptr;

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
    const std::string address = theDesktop->startOtherBus("later");
    ASSERT_FALSE(address.empty());
    Pipe output;
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    const std::unique_ptr<Process> watching =
        theDesktop->start({self, "--watch"}, {.output = output.write}, {"DBUS_SESSION_BUS_ADDRESS=" + address});
    output.closeWrite();
    ASSERT_TRUE(watching->started());
    const auto nextLine = [&] { return readLine(output.read, std::chrono::seconds(30)).value_or("nothing"); };

    EXPECT_EQ(nextLine(), "absent");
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
        EXPECT_EQ(nextLine(), "changed present");
        EXPECT_EQ(nextLine(), "added 1");
        EXPECT_TRUE(picturesRead(late, round)) << "the icon never reached the watcher over the bus";
        QMetaObject::invokeMethod(
            &late, [&] { late.stop(); }, Qt::BlockingQueuedConnection);
        EXPECT_EQ(nextLine(), "changed absent");
        EXPECT_EQ(nextLine(), "icon gone");
    }
    thread.quit();
    thread.wait();
}

}  // namespace
}  // namespace fennelpad::qt::test

int main(int argc, char** argv) {
    using namespace fennelpad::qt::test;
    if (argc >= 2 && std::string(argv[1]) == "--watch") return watch(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    PrivateDesktop desktop("sni");
    theDesktop = &desktop;
    if (!desktop.startX({"-screen", "0", "640x480x24"}) || !desktop.startBus()) {
        std::fprintf(stderr, "qt_status_notifier_tests: Xvfb or dbus-daemon did not start\n");
        return 1;
    }
    desktop.useInThisProcess();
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
