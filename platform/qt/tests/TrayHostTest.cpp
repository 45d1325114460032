// Whether the desktop has a notification area, as the program asks it (QtPlatform::trayHostPresent). Each
// case starts a desktop of its own: Xvfb and openbox, with or without a trayer panel (an XEmbed tray),
// and with or without a private session bus that has a StatusNotifierWatcher on it. The question is put
// by a fresh process of this program (started with --ask), since Qt looks for a watcher only once in a
// process; that process answers once at its start and again for every line it reads.
//
// A process started with --watch shows a window, as a start-up without a tray host does, and reports each
// change of the notification area the program hears of: whether the user had touched the window then,
// and whether an icon can be added to the host that came or is gone with the host that went.
//
// A process started with --press adds its window's icon, clicks it with the left button through the X
// server and reports its screen's twips per pixel and the mouse message that its form heard.

#include "PrivateDesktop.h"

#include "platform/qt/Application.h"
#include "platform/qt/QtForm.h"
#include "platform/qt/QtPlatform.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSystemTrayIcon>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace fennelpad::qt::test;

std::string self;  // this program, for the asking process

// --- the asking process ------------------------------------------------------------------------------

int ask(int argc, char** argv) {
    fennelpad::qt::Application application(argc, argv);
    fennelpad::qt::QtPlatform platform;
    const auto answer = [&] {
        platform.doEvents();
        std::cout << (platform.trayHostPresent() ? "present" : "absent") << std::endl;
    };
    answer();
    for (std::string line; std::getline(std::cin, line);) answer();
    return 0;
}

// --- the watching process ----------------------------------------------------------------------------

// The notification area's changes as the start-up form hears of them.
class HostChanges : public fennelpad::platform::FormEvents {
public:
    std::vector<bool> changes;
    void Form_TrayHostChanged(bool present) override { changes.push_back(present); }
};

fennelpad::platform::FormDesign watchedDesign() {
    using namespace fennelpad::platform;
    FormDesign design;
    design.name = "frmWatched";
    design.caption = u"fennelpad";
    design.clientWidth = 4800;
    design.clientHeight = 3600;
    design.startupForm = true;
    ControlDesign text;
    text.kind = ControlKind::TextBox;
    text.name = "Text1";
    text.left = 120, text.top = 120, text.width = 4560, text.height = 2400;
    text.tabIndex = 1;
    ControlDesign button;
    button.name = "Command1";
    button.caption = u"終了(&E)";
    button.left = 120, button.top = 2700, button.width = 1500, button.height = 495;
    button.tabIndex = 0;
    design.controls = {text, button};
    return design;
}

fennelpad::platform::TrayIconRequest trayRequest(const fennelpad::platform::Form& form) {
    using namespace fennelpad::platform;
    return TrayIconRequest{form.hWnd(), 1, kNifMessage | kNifIcon | kNifTip, 0x200, form.iconHandle(), {}};
}

// Runs the event loop until `done` holds, for at most ten seconds; false when it never did.
bool runUntil(fennelpad::qt::QtPlatform& platform, const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        platform.doEventsWaiting(100);
    }
    return true;
}

// The window manager is asked to minimise the window, as its iconify button or xdotool windowminimize does.
void askWindowManagerToMinimise(QWidget& window) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    askWindowManager(connection, static_cast<xcb_window_t>(window.winId()), "WM_CHANGE_STATE", 3);  // IconicState
    xcb_disconnect(connection);
}

// What happens to the window before a host appears: argv[2] of --watch.
bool touchWindow(fennelpad::qt::QtPlatform& platform, fennelpad::platform::Form& form, const std::string& how) {
    using namespace fennelpad::platform;
    QWidget* window = platform.form(form.hWnd())->window();
    if (how == "none") return true;
    if (how == "program") {
        // All the program itself does to a window: its state, its size, its text.
        form.setWindowState(vbMinimized);
        if (!runUntil(platform, [&] { return !window->isVisible() || window->isMinimized(); })) return false;
        form.setWindowState(vbNormal);
        form.setWidth(5400);
        form.textBox(0).setText(u"memo");
        return runUntil(platform, [&] { return window->isVisible() && !window->isMinimized(); });
    }
    if (how == "key") {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(window->focusWidget() ? window->focusWidget() : window, &press);
        return true;
    }
    if (how == "click") {
        const QPointF at(10, 10);
        QMouseEvent press(QEvent::MouseButtonPress, at, window->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(window, &press);
        return true;
    }
    if (how == "window-manager-minimises") {
        askWindowManagerToMinimise(*window);
        return runUntil(platform, [&] { return form.windowState() == vbMinimized; });
    }
    return false;
}

int watch(int argc, char** argv) {
    using namespace fennelpad::platform;
    fennelpad::qt::Application application(argc, argv);
    fennelpad::qt::QtPlatform platform;
    HostChanges events;
    std::unique_ptr<Form> form = platform.createForm(watchedDesign(), events);
    form->setVisible(true);
    QWidget* window = platform.form(form->hWnd())->window();
    if (!runUntil(platform, [&] { return window->isVisible() && window->windowHandle()->isExposed(); })) {
        std::cout << "not shown" << std::endl;
        return 1;
    }
    std::cout << (platform.trayHostPresent() ? "present" : "absent") << std::endl;
    if (!touchWindow(platform, *form, argc > 2 ? argv[2] : "none")) {
        std::cout << "not touched" << std::endl;
        return 1;
    }
    std::cout << "ready" << std::endl;
    // Ended by a signal.
    for (std::size_t told = 0;; platform.doEventsWaiting(1000)) {
        for (; told < events.changes.size(); ++told) {
            const bool present = events.changes[told];
            std::cout << "changed " << (present ? "present" : "absent") << " touched "
                      << (platform.userTouchedWindow(form->hWnd()) ? "yes" : "no") << std::endl;
            if (present)
                std::cout << "added " << platform.shellNotifyIcon(NIM_ADD, trayRequest(*form)) << std::endl;
            else
                std::cout << (platform.trayIcon(form->hWnd(), 1) ? "icon kept" : "icon gone") << std::endl;
        }
    }
}

// --- the pressing process ---------------------------------------------------------------------------

class IconPresses : public fennelpad::platform::FormEvents {
public:
    std::vector<fennelpad::platform::MouseMessage> messages;
    void Form_TrayIcon(fennelpad::platform::MouseMessage message) override { messages.push_back(message); }
};

// Whether the window that the X server would give a click at this point of the screen is one of this
// process's: the deepest window under the pointer there, and its _NET_WM_PID.
bool ownWindowAt(QPoint point) {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) return false;
    xcb_connection_t* c = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_warp_pointer(c, XCB_NONE, root, 0, 0, 0, 0, static_cast<std::int16_t>(point.x()),
                     static_cast<std::int16_t>(point.y()));
    xcb_window_t window = root;
    for (;;) {
        xcb_query_pointer_reply_t* pointer = xcb_query_pointer_reply(c, xcb_query_pointer(c, window), nullptr);
        const xcb_window_t child = pointer ? pointer->child : XCB_NONE;
        std::free(pointer);
        if (child == XCB_NONE) break;
        window = child;
    }
    const char name[] = "_NET_WM_PID";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr);
    if (!atom) return false;
    xcb_get_property_reply_t* property =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    std::free(atom);
    const bool own =
        property && xcb_get_property_value_length(property) == 4 &&
        *static_cast<const std::uint32_t*>(xcb_get_property_value(property)) == static_cast<std::uint32_t>(::getpid());
    std::free(property);
    return own;
}

int press(int argc, char** argv) {
    using namespace fennelpad::platform;
    fennelpad::qt::Application application(argc, argv);
    fennelpad::qt::QtPlatform platform;
    IconPresses events;
    std::unique_ptr<Form> form = platform.createForm(watchedDesign(), events);
    if (!runUntil(platform, [&] { return platform.trayHostPresent(); }) ||
        platform.shellNotifyIcon(NIM_ADD, trayRequest(*form)) != 1) {
        std::cout << "not added" << std::endl;
        return 1;
    }
    const QSystemTrayIcon* icon = platform.trayIcon(form->hWnd(), 1);
    // The icon knows its place once the panel has embedded it.
    if (!icon ||
        !runUntil(platform, [&] { return icon->geometry().isValid() && icon->geometry().topLeft() != QPoint(0, 0); })) {
        std::cout << "not embedded" << std::endl;
        return 1;
    }
    // A user clicks an icon the panel shows: one that the panel has mapped where it stays, and that is
    // the icon's window for good (the toolkit may replace the first one as it hears from the panel).
    QPoint centre;
    if (!runUntil(platform, [&] {
            centre = icon->geometry().center();
            return ownWindowAt(centre);
        })) {
        std::cout << "not shown" << std::endl;
        return 1;
    }
    const std::string click = "xdotool click 1";
    if (std::system(click.c_str()) != 0 || !runUntil(platform, [&] { return !events.messages.empty(); })) {
        std::cout << "not pressed" << std::endl;
        return 1;
    }
    std::cout << "twips per pixel " << platform.twipsPerPixelX() << std::endl;
    std::cout << "message " << static_cast<int>(events.messages.front()) << std::endl;
    return 0;
}

// --- the desktop -------------------------------------------------------------------------------------

enum class Bus { None, Plain, Watcher };

class Desktop {
public:
    ~Desktop() {
        // The asking process ends at the end of its input.
        askerInput_.reset();
        asker_.reset();
    }

    std::string log() const { return desktop_.log(); }

    // Xvfb and openbox.
    bool start() {
        return desktop_.startX({"-screen", "0", "1024x768x24", "-noreset"}) && desktop_.startWindowManager();
    }

    bool startTray() { return desktop_.startTray("100"); }
    bool stopTray() { return desktop_.stopTray(); }

    bool startBus(Bus kind) {
        if (kind == Bus::None) return true;
        if (!desktop_.startBus()) return false;
        if (kind == Bus::Plain) return true;
        Pipe said;
        desktop_.keep(desktop_.start({"/usr/bin/python3", FENNELPAD_WATCHER}, {.output = said.write}));
        said.closeWrite();
        const std::optional<std::string> line = readLine(said.read, 20s);
        return line && *line == "ready";
    }

    // Starts the asking process and returns its first answer.
    std::string startAsking() {
        // Without a bus of its own the process gets an address where none listens: no desktop's bus and
        // its watcher may answer instead.
        askerInput_ = std::make_unique<Pipe>();
        askerOutput_ = std::make_unique<Pipe>();
        asker_ = desktop_.start({self, "--ask"}, {.output = askerOutput_->write, .input = askerInput_->read});
        askerOutput_->closeWrite();
        return nextAnswer();
    }

    // A --watch process; its lines are read with nextLine.
    struct Watching {
        std::unique_ptr<Pipe> output;
        std::unique_ptr<Process> process;
        std::string nextLine() {
            const std::optional<std::string> line = readLine(output->read, 20s);
            return line ? *line : "nothing";
        }
    };
    std::unique_ptr<Watching> startWatching(const std::string& touch) { return startSelf({"--watch", touch}); }
    // A --press process on a screen of 110 dpi, unscaled: 13.09 twips per pixel.
    std::unique_ptr<Watching> startPressing() {
        return startSelf({"--press"}, {"QT_FONT_DPI=110", "QT_ENABLE_HIGHDPI_SCALING=0"});
    }

    std::string askAgain() {
        if (::write(askerInput_->write, "\n", 1) != 1) return "no question";
        return nextAnswer();
    }

private:
    // This program again on the desktop, with `arguments`; its output is read as it comes.
    std::unique_ptr<Watching> startSelf(const std::vector<std::string>& arguments,
                                        const std::vector<std::string>& environment = {}) {
        std::vector<std::string> argv{self};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        auto watching = std::make_unique<Watching>();
        watching->output = std::make_unique<Pipe>();
        watching->process = desktop_.start(argv, {.output = watching->output->write}, environment);
        watching->output->closeWrite();
        return watching;
    }

    std::string nextAnswer() {
        const std::optional<std::string> line = readLine(askerOutput_->read, 30s);
        return line ? *line : "no answer";
    }

    PrivateDesktop desktop_{"trayhost"};
    std::unique_ptr<Pipe> askerInput_, askerOutput_;
    std::unique_ptr<Process> asker_;
};

// --- the cases ---------------------------------------------------------------------------------------

struct Case {
    const char* name;
    bool trayer;
    Bus bus;
    const char* answer;
};

TEST(TrayHost, TheAnswerFollowsWhatTheDesktopHas) {
    const Case cases[] = {
        {"no trayer and no session bus", false, Bus::None, "absent"},
        {"no trayer and a session bus without a watcher", false, Bus::Plain, "absent"},
        {"trayer", true, Bus::None, "present"},
        {"trayer and a session bus without a watcher", true, Bus::Plain, "present"},
        {"a StatusNotifierWatcher and no trayer", false, Bus::Watcher, "present"},
    };
    for (const Case& c : cases) {
        Desktop desktop;
        ASSERT_TRUE(desktop.start()) << c.name << ": the desktop did not start; see " << desktop.log();
        if (c.trayer) {
            ASSERT_TRUE(desktop.startTray()) << c.name << ": trayer took no tray selection";
        }
        ASSERT_TRUE(desktop.startBus(c.bus)) << c.name << ": the session bus did not start";
        EXPECT_EQ(desktop.startAsking(), c.answer) << c.name;
    }
}

TEST(TrayHost, ATrayerThatStartsLaterIsFoundByTheNextQuestion) {
    Desktop desktop;
    ASSERT_TRUE(desktop.start()) << "see " << desktop.log();
    EXPECT_EQ(desktop.startAsking(), "absent");
    EXPECT_EQ(desktop.askAgain(), "absent") << "nothing changed";
    ASSERT_TRUE(desktop.startTray());
    EXPECT_EQ(desktop.askAgain(), "present");
}

// A tray that starts after the program (a panel later than an autostarted program at login) is told to
// it as an event; an icon goes to it; the icon goes with it when it ends, and a tray that starts again is
// told too. The window shown meanwhile was touched or not, as each row of the table did to it.
TEST(TrayHost, ATrayerThatComesAndGoesIsToldWithWhetherTheWindowWasTouched) {
    struct Row {
        const char* touch;
        const char* touched;
    };
    const Row rows[] = {
        {"none", "no"}, {"program", "no"}, {"key", "yes"}, {"click", "yes"}, {"window-manager-minimises", "yes"},
    };
    Desktop desktop;
    ASSERT_TRUE(desktop.start()) << "see " << desktop.log();
    std::vector<std::unique_ptr<Desktop::Watching>> watching;
    for (const Row& row : rows) {
        watching.push_back(desktop.startWatching(row.touch));
        EXPECT_EQ(watching.back()->nextLine(), "absent") << row.touch;
        ASSERT_EQ(watching.back()->nextLine(), "ready") << row.touch << "; see " << desktop.log();
    }
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "the first trayer" : "trayer started again");
        // A process that hears nothing ends the test at once: the others would wait as long.
        ASSERT_TRUE(desktop.startTray());
        for (std::size_t i = 0; i < watching.size(); ++i) {
            const std::string change = watching[i]->nextLine();
            ASSERT_NE(change, "nothing") << rows[i].touch << " heard nothing of the tray that came";
            EXPECT_EQ(change, std::string("changed present touched ") + rows[i].touched) << rows[i].touch;
            EXPECT_EQ(watching[i]->nextLine(), "added 1") << rows[i].touch;
        }
        ASSERT_TRUE(desktop.stopTray());
        for (std::size_t i = 0; i < watching.size(); ++i) {
            const std::string change = watching[i]->nextLine();
            ASSERT_NE(change, "nothing") << rows[i].touch << " heard nothing of the tray that went";
            EXPECT_EQ(change, std::string("changed absent touched ") + rows[i].touched) << rows[i].touch;
            EXPECT_EQ(watching[i]->nextLine(), "icon gone") << rows[i].touch;
        }
    }
}

// The icon's mouse messages reach the form as they are, whatever the screen's scale: on one whose twips per
// pixel are fractional a real left press on the icon is still the left press.
TEST(TrayHost, ALeftPressOnTheIconIsTheLeftPressOnAScreenOfFractionalTwipsPerPixel) {
    Desktop desktop;
    ASSERT_TRUE(desktop.start()) << "see " << desktop.log();
    ASSERT_TRUE(desktop.startTray());
    const std::unique_ptr<Desktop::Watching> pressing = desktop.startPressing();
    ASSERT_EQ(pressing->nextLine(), "twips per pixel 13.0909") << "see " << desktop.log();
    EXPECT_EQ(pressing->nextLine(), "message 513");
}

}  // namespace

int main(int argc, char** argv) {
    self = std::filesystem::canonical("/proc/self/exe").string();
    if (argc == 2 && std::strcmp(argv[1], "--ask") == 0) return ask(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "--watch") == 0) return watch(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "--press") == 0) return press(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    if (const char* tool =
            missingProgram({"Xvfb", "openbox", "trayer", "dbus-daemon", "/usr/bin/python3", "xdotool"})) {
        std::fprintf(stderr, "qt_tray_host_tests: %s is missing (scripts/deps.sh test installs it)\n", tool);
        return 1;
    }
    return RUN_ALL_TESTS();
}
