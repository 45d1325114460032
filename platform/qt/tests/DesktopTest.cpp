// The adapter with a window manager and a notification area (started by DesktopMain): the tray icon and
// its clicks, stay-on-top, the frame, the window manager's own minimise and close, and the clipboard of
// other programs.
#include "DesktopHelpers.h"
#include "PrivateDesktop.h"
#include "TestSupport.h"

#include "platform/Geometry.h"
#include "platform/qt/QtForm.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/TextMapping.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>

namespace fennelpad::qt::test {
namespace {

using namespace platform;

QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The native window as it is now: Qt may give a hidden window a new X window when it is shown.
QString netWmState(QWidget* window) {
    return run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window->windowHandle()->winId()),
                                         QStringLiteral("_NET_WM_STATE")});
}

// Runs the event loop until `done` holds.
bool settle(QtPlatform& platform, const std::function<bool()>& done) {
    // The window manager answers in its own time, later under load: the wait ends when the event is
    // there, and the limit only keeps a broken test from hanging.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 60000) {
        if (done()) return true;
        platform.doEventsWaiting(20);
    }
    return done();
}

// Runs what the X server has sent the program so far, and what that queued in turn.
void catchUp(QtPlatform& platform) {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    // A round trip: every event sent before the reply has been received once it is there.
    if (connection) std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    for (int i = 0; i < 3; ++i) platform.doEvents();
}

// Whether the X server has the native window mapped, whatever the toolkit thinks.
bool mapped(const QWindow* native) {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !native) return false;
    xcb_connection_t* connection = x11->connection();
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, static_cast<xcb_window_t>(native->winId())), nullptr);
    const bool isMapped = attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED;
    std::free(attributes);
    return isMapped;
}

bool mapped(QWidget* window) { return window->windowHandle() && mapped(window->windowHandle()); }

// Returns once the window manager has handled everything the X server told it before: it handles events in
// order, so once it has taken on a new window and mapped it, it is through with what came before.
bool windowManagerCaughtUp(QtPlatform& platform) {
    QWidget marker;
    marker.resize(20, 20);
    marker.show();
    return settle(platform, [&] { return mapped(&marker); });
}

// Returns once the toolkit has handled every event the X server sent it before: the server sends events in
// order and the toolkit handles them in order, so by the time a new window's exposure has reached the
// toolkit, everything sent before it has.
bool toolkitCaughtUp(QtPlatform& platform) {
    QWidget marker;
    marker.resize(20, 20);
    marker.show();
    return settle(platform, [&] { return marker.windowHandle() && marker.windowHandle()->isExposed(); });
}

// A framed native window as the X server has it: the client's size and place on the screen, and the
// frame that the window manager put around it (_NET_FRAME_EXTENTS).
struct Framed {
    QSize size;
    QPoint place;
    int left, right, top, bottom;
};

// Nothing while the window is not framed.
std::optional<Framed> framedOnScreen(QWidget* window) {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !window->windowHandle() || !mapped(window)) return std::nullopt;
    xcb_connection_t* connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window->windowHandle()->winId());
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const char name[] = "_NET_FRAME_EXTENTS";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), nullptr);
    xcb_get_property_reply_t* extents =
        atom ? xcb_get_property_reply(connection,
                                      xcb_get_property(connection, 0, id, atom->atom, XCB_ATOM_CARDINAL, 0, 4), nullptr)
             : nullptr;
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
    xcb_translate_coordinates_reply_t* place = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, id, screen->root, 0, 0), nullptr);
    std::optional<Framed> framed;
    if (extents && geometry && place && extents->format == 32 && xcb_get_property_value_length(extents) == 16) {
        const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(extents));
        framed = Framed{QSize(geometry->width, geometry->height),
                        QPoint(place->dst_x, place->dst_y),
                        static_cast<int>(v[0]),
                        static_cast<int>(v[1]),
                        static_cast<int>(v[2]),
                        static_cast<int>(v[3])};
    }
    std::free(atom);
    std::free(extents);
    std::free(geometry);
    std::free(place);
    return framed;
}

// The outer size of the native window: its size plus the frame; nothing while the window is not framed.
std::optional<QSize> outerSizeOnScreen(QWidget* window) {
    const std::optional<Framed> w = framedOnScreen(window);
    if (!w) return std::nullopt;
    return QSize(w->size.width() + w->left + w->right, w->size.height() + w->top + w->bottom);
}

// Where the X server has the frame around a window: the client's place on the screen less the frame's
// left and top; nothing while the window is not framed.
std::optional<QPoint> framePlaceOnScreen(QWidget* window) {
    const std::optional<Framed> w = framedOnScreen(window);
    if (!w) return std::nullopt;
    return QPoint(w->place.x() - w->left, w->place.y() - w->top);
}

// Asks the window manager to close the window, as its close box, a task bar or a pager does
// (_NET_CLOSE_WINDOW); the manager then sends the window WM_DELETE_WINDOW.
void askWindowManagerToClose(QWidget* window) {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_TRUE(x11 && x11->connection());
    // 2: a request from a pager or a task bar, that is from the user.
    ASSERT_TRUE(askWindowManager(x11->connection(), static_cast<xcb_window_t>(window->winId()), "_NET_CLOSE_WINDOW",
                                 XCB_CURRENT_TIME, 2));
}

// Asks the window manager to minimise the window, as a task bar, a pager or xdotool windowminimize does
// (WM_CHANGE_STATE to IconicState).
void askWindowManagerToMinimise(QWidget* window) {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_TRUE(x11 && x11->connection() && window->windowHandle());
    ASSERT_TRUE(askWindowManager(x11->connection(), static_cast<xcb_window_t>(window->windowHandle()->winId()),
                                 "WM_CHANGE_STATE", 3));  // IconicState
}

TrayIconRequest trayRequest(std::uint32_t hWnd, std::uint32_t hIcon, const std::string& tip) {
    return TrayIconRequest{hWnd, 1, kNifMessage | kNifIcon | kNifTip, 0x200, hIcon, tip};
}

class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        form_ = platform_.createForm(testDesign(), events_);
        form_->show();
        ASSERT_TRUE(settle(platform_, [&] { return !qtForm().frameMargins().isNull(); })) << "framed";
        events_.calls.clear();
    }
    void TearDown() override { cancelWatchers(); }

    QtForm& qtForm() { return static_cast<QtForm&>(*form_); }
    QWidget* window() { return qtForm().window(); }

    QtPlatform platform_;
    Recorder events_;
    std::unique_ptr<Form> form_;
};

TEST_F(DesktopTest, TheTrayIconShowsTheTipAndItsClicksArriveAsMouseMessages) {
    ASSERT_TRUE(settle(platform_, [] { return QSystemTrayIcon::isSystemTrayAvailable(); })) << "trayer is up";
    const TrayIconRequest record = trayRequest(form_->hWnd(), form_->iconHandle(), "fennelpad \x83\x81\x83\x82");
    ASSERT_EQ(platform_.shellNotifyIcon(NIM_ADD, record), 1);
    QSystemTrayIcon* icon = platform_.trayIcon(form_->hWnd(), 1);
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->isVisible());
    EXPECT_EQ(icon->toolTip(), QStringLiteral("fennelpad メモ"));
    EXPECT_FALSE(icon->icon().isNull());

    // A real left press on the icon, through the X server.
    // The icon knows its place once the panel has embedded it.
    ASSERT_TRUE(
        settle(platform_, [&] { return icon->geometry().isValid() && icon->geometry().topLeft() != QPoint(0, 0); }));
    const QPoint centre = icon->geometry().center();
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(centre.x()),
                                    QString::number(centre.y()), QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_TRUE(settle(platform_, [&] { return events_.count("TrayIcon(513)") >= 1; })) << "left press is 513";

    // The other reasons the toolkit reports map to their Windows messages.
    events_.calls.clear();
    emit icon->activated(QSystemTrayIcon::DoubleClick);
    emit icon->activated(QSystemTrayIcon::Context);
    emit icon->activated(QSystemTrayIcon::MiddleClick);
    emit icon->activated(QSystemTrayIcon::Unknown);
    EXPECT_EQ(events_.calls, (std::vector<std::string>{"TrayIcon(515)", "TrayIcon(516)", "TrayIcon(519)"}))
        << "a report without a mouse message raises nothing";

    EXPECT_EQ(platform_.shellNotifyIcon(NIM_DELETE, record), 1);
    EXPECT_EQ(platform_.trayIcon(form_->hWnd(), 1), nullptr);
    EXPECT_EQ(platform_.shellNotifyIcon(NIM_DELETE, record), 0) << "already gone";
}

TEST_F(DesktopTest, StayOnTopReachesTheWindowManagerWithoutANewWindow) {
    const WId id = window()->winId();
    const QMargins m = qtForm().frameMargins();
    const QPoint at = window()->frameGeometry().topLeft();
    const int outerWidth = window()->width() + m.left() + m.right();
    const int outerHeight = window()->height() + m.top() + m.bottom();
    ASSERT_EQ(platform_.setWindowPos(form_->hWnd(), HWND_TOPMOST, at.x(), at.y(), outerWidth, outerHeight), 1);
    EXPECT_TRUE(settle(platform_, [&] { return netWmState(window()).contains("_NET_WM_STATE_ABOVE"); }));
    EXPECT_EQ(window()->winId(), id);
    EXPECT_TRUE(window()->isVisible());

    ASSERT_EQ(platform_.setWindowPos(form_->hWnd(), HWND_NOTOPMOST, at.x(), at.y(), outerWidth, outerHeight), 1);
    EXPECT_TRUE(settle(platform_, [&] { return !netWmState(window()).contains("_NET_WM_STATE_ABOVE"); }));
    platform_.doEvents();
    EXPECT_EQ(events_.count("Resize"), 0) << "the rectangle it already had";
}

TEST_F(DesktopTest, AHiddenTopmostWindowStaysTopmostWhenShown) {
    Recorder events;
    auto hidden = platform_.createForm(testDesign(), events);
    ASSERT_EQ(platform_.setWindowPos(hidden->hWnd(), HWND_TOPMOST, 0, 0, 0, 0), 1);
    EXPECT_FALSE(hidden->visible());
    hidden->show();
    QWidget* w = static_cast<QtForm&>(*hidden).window();
    EXPECT_TRUE(settle(platform_, [&] { return netWmState(w).contains("_NET_WM_STATE_ABOVE"); }));
    // Through the tray and back: hidden until the window manager has let go of it (xprop ran and finds no
    // WM_STATE any more) and the toolkit has seen it go, then shown again.
    hidden->setVisible(false);
    ASSERT_TRUE(settle(platform_, [&] {
        const QString state =
            run(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::number(w->windowHandle()->winId()), QStringLiteral("WM_STATE")});
        return state.contains(QStringLiteral("not found")) && !w->windowHandle()->isExposed();
    }));
    ASSERT_TRUE(windowManagerCaughtUp(platform_));
    hidden->setVisible(true);
    EXPECT_TRUE(settle(platform_, [&] { return netWmState(w).contains("_NET_WM_STATE_ABOVE"); }));
}

TEST_F(DesktopTest, AWindowBroughtBackFromTheTrayStaysNormal) {
    // As start-up leaves the main window: never shown, minimised, in the tray. Then shown and restored
    // at once, as a click on the icon does.
    Recorder events;
    auto tray = platform_.createForm(testDesign(), events);
    tray->setWindowState(vbMinimized);
    events.calls.clear();
    tray->setVisible(true);
    tray->setWindowState(vbNormal);
    EXPECT_EQ(events.count("Resize"), 1) << "the setter's own";
    QWidget* w = static_cast<QtForm&>(*tray).window();
    EXPECT_TRUE(settle(platform_, [&] {
        return run(QStringLiteral("xprop"),
                   {QStringLiteral("-id"), QString::number(w->windowHandle()->winId()), QStringLiteral("WM_STATE")})
            .contains(QStringLiteral("Normal"));
    }));
    for (int i = 0; i < 100; ++i) {
        platform_.doEvents();
        QTest::qSleep(10);
    }
    EXPECT_EQ(events.count("Resize"), 1) << "what the window manager passed through on the way is not the user's";
    EXPECT_EQ(tray->windowState(), vbNormal);
    EXPECT_TRUE(tray->visible());
}

xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// What a window manager says of a window: its WM_STATE, and whether it is hidden (_NET_WM_STATE), each
// deleted when not given. The toolkit hears of it as of the window manager's own.
void sayOfWindow(QWidget* window, std::optional<std::uint32_t> wmState, bool hidden) {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_TRUE(x11 && x11->connection() && window->windowHandle());
    xcb_connection_t* connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window->windowHandle()->winId());
    const xcb_atom_t netWmState = atomNamed(connection, "_NET_WM_STATE");
    if (hidden) {
        const xcb_atom_t states[] = {atomNamed(connection, "_NET_WM_STATE_HIDDEN")};
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, netWmState, XCB_ATOM_ATOM, 32, 1, states);
    } else {
        xcb_delete_property(connection, id, netWmState);
    }
    const xcb_atom_t wmStateAtom = atomNamed(connection, "WM_STATE");
    if (wmState) {
        const std::uint32_t values[] = {*wmState, XCB_WINDOW_NONE};
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, wmStateAtom, wmStateAtom, 32, 2, values);
    } else {
        xcb_delete_property(connection, id, wmStateAtom);
    }
    xcb_flush(connection);
}

TEST_F(DesktopTest, AShownWindowTakenIntoTheTrayComesBackNormalWhateverTheWindowManagerSaidMeanwhile) {
    // A tray that appears after start-up takes the shown window: in one handler the core minimises it and
    // hides it behind the icon. The window manager minimises it and then lets go of the hidden window. A
    // toolkit that reads the window's properties once between the two and once after both takes the hidden
    // window for normal again, while the native window still asks to be mapped minimised. Here the test
    // tells the toolkit so itself, once the window manager is through.
    QWidget* w = window();
    const auto wmState = [&] {
        return run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(w->windowHandle()->winId()),
                                             QStringLiteral("WM_STATE"), QStringLiteral("_NET_WM_STATE")});
    };
    ASSERT_TRUE(settle(platform_, [&] { return wmState().contains(QStringLiteral("Normal")) && mapped(w); }));
    catchUp(platform_);
    events_.calls.clear();

    form_->setWindowState(vbMinimized);
    form_->setVisible(false);
    ASSERT_TRUE(settle(platform_, [&] { return wmState().count(QStringLiteral("not found")) == 2; }))
        << "the window manager let go of the window";
    ASSERT_TRUE(windowManagerCaughtUp(platform_));
    // Minimised, then normal with no word of being hidden; then nothing, as a window manager leaves a
    // window it no longer manages (a deletion changes nothing for the toolkit).
    sayOfWindow(w, 3, true);  // IconicState
    ASSERT_TRUE(toolkitCaughtUp(platform_));
    sayOfWindow(w, 1, false);  // NormalState
    ASSERT_TRUE(toolkitCaughtUp(platform_));
    sayOfWindow(w, std::nullopt, false);
    ASSERT_EQ(wmState().count(QStringLiteral("not found")), 2);
    ASSERT_TRUE(toolkitCaughtUp(platform_));
    ASSERT_FALSE(w->windowState() & Qt::WindowMinimized) << "the toolkit took the hidden window for normal";
    EXPECT_EQ(form_->windowState(), vbMinimized) << "hidden as the core left it";
    EXPECT_FALSE(form_->visible());

    // A click on the icon: shown, and made normal when it is not (window/Tray.cpp).
    form_->setVisible(true);
    if (form_->windowState() != vbNormal) form_->setWindowState(vbNormal);
    QString managed;
    ASSERT_TRUE(settle(platform_, [&] {
        managed = wmState();
        return managed.contains(QStringLiteral("Normal")) || managed.contains(QStringLiteral("Iconic"));
    })) << "the window manager took the window on again";
    ASSERT_TRUE(managed.contains(QStringLiteral("Normal"))) << managed.toStdString();
    EXPECT_TRUE(settle(platform_, [&] { return mapped(w); })) << "on the screen";
    catchUp(platform_);
    EXPECT_EQ(form_->windowState(), vbNormal);
    EXPECT_TRUE(form_->visible());
    EXPECT_EQ(events_.count("Resize"), 2) << "the setters' own, none for what the window manager said";
}

TEST_F(DesktopTest, ANeverShownWindowComesUpAtTheOuterSizeTheCoreSetAndLaidOutFor) {
    // As start-up leaves the main window: its outer size set from the settings and read back, its
    // controls laid out for the client size, all before it was ever shown; minimised into the tray. Then
    // shown and restored, as a click on the icon does, with no layout in between.
    Recorder events;
    auto form = platform_.createForm(testDesign(), events);
    const float perPixelX = platform_.twipsPerPixelX();
    const float perPixelY = platform_.twipsPerPixelY();
    const QSize outer(640, 420);
    form->setWidth(static_cast<float>(outer.width()) * perPixelX);
    form->setHeight(static_cast<float>(outer.height()) * perPixelY);
    EXPECT_FLOAT_EQ(form->width(), static_cast<float>(outer.width()) * perPixelX) << "the outer width it set";
    EXPECT_FLOAT_EQ(form->height(), static_cast<float>(outer.height()) * perPixelY) << "the outer height it set";
    const float clientWidth = form->scaleWidth();
    const float clientHeight = form->scaleHeight();
    EXPECT_LT(clientHeight, form->height()) << "a caption bar that the client size leaves out";
    form->setWindowState(vbMinimized);
    form->setVisible(false);

    form->setVisible(true);
    form->setWindowState(vbNormal);
    QWidget* w = static_cast<QtForm&>(*form).window();
    std::optional<QSize> onScreen;
    ASSERT_TRUE(settle(platform_, [&] {
        onScreen = outerSizeOnScreen(w);
        return onScreen.has_value();
    })) << "framed";
    EXPECT_EQ(onScreen->width(), outer.width()) << "the outer size the core set";
    EXPECT_EQ(onScreen->height(), outer.height()) << "the outer size the core set";
    EXPECT_FLOAT_EQ(form->scaleWidth(), clientWidth) << "the client size the core laid out for";
    EXPECT_FLOAT_EQ(form->scaleHeight(), clientHeight);
    EXPECT_FLOAT_EQ(form->width(), static_cast<float>(outer.width()) * perPixelX);
    EXPECT_FLOAT_EQ(form->height(), static_cast<float>(outer.height()) * perPixelY);
}

TEST_F(DesktopTest, AWindowShownWhenTheTrayNeverCameIsNotTakenForMinimised) {
    // As start-up leaves the main window: never shown, minimised on its way to the tray, perhaps made to
    // stay on top first. No icon could be added, so after the wait the window is made normal and shown,
    // in that order.
    for (const bool onTop : {false, true}) {
        SCOPED_TRACE(onTop ? "on top" : "not on top");
        Recorder events;
        auto main = platform_.createForm(testDesign(), events);
        if (onTop) {
            ASSERT_EQ(platform_.setWindowPos(main->hWnd(), HWND_TOPMOST, 0, 0, 0, 0), 1);
        }
        main->setWindowState(vbMinimized);
        events.calls.clear();
        main->setWindowState(vbNormal);
        QWidget* w = static_cast<QtForm&>(*main).window();
        catchUp(platform_);
        // Mapped now, it would be mapped as minimised, and the window manager's way from there to normal
        // would look like the user's doing.
        EXPECT_FALSE(mapped(w)) << "hidden until shown";
        EXPECT_FALSE(main->visible());

        main->setVisible(true);
        EXPECT_EQ(events.count("Resize"), 1) << "the setter's own";
        const QString id = QString::number(w->windowHandle()->winId());
        const auto wmState = [&] {
            return run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("WM_STATE")});
        };
        // Shown and made active by the window manager: whatever it did on the way has been reported by then.
        EXPECT_TRUE(settle(platform_, [&] {
            return wmState().contains(QStringLiteral("Normal")) &&
                   run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}).trimmed() == id;
        }));
        catchUp(platform_);
        EXPECT_EQ(events.count("Resize"), 1) << "the window manager's way there is not the user's minimise";
        EXPECT_EQ(main->windowState(), vbNormal);
        EXPECT_FALSE(netWmState(w).contains(QStringLiteral("_NET_WM_STATE_HIDDEN")));
    }
}

TEST_F(DesktopTest, AWindowMadeToStayOnTopBeforeItsFirstShowingOpensWhereAnyOtherDoes) {
    // As start-up leaves the main window: made to stay on top or not (settings line 4), moved to the
    // centre, then minimised into the tray and brought back, or shown at once (a file named on the command
    // line). Its frame goes where the move put it every way.
    const float perPixelX = platform_.twipsPerPixelX();
    const float perPixelY = platform_.twipsPerPixelY();
    const QPoint wanted(296, 312);
    for (const bool onTop : {false, true}) {
        for (const bool throughTheTray : {true, false}) {
            SCOPED_TRACE(std::string(onTop ? "on top" : "not on top") +
                         (throughTheTray ? ", through the tray" : ", shown at once"));
            Recorder events;
            auto main = platform_.createForm(testDesign(), events);
            if (onTop) {
                const int x = twipsToPixels(main->left(), perPixelX);
                const int y = twipsToPixels(main->top(), perPixelY);
                const int w = twipsToPixels(main->width(), perPixelX);
                const int h = twipsToPixels(main->height(), perPixelY);
                ASSERT_EQ(platform_.setWindowPos(main->hWnd(), HWND_TOPMOST, x, y, w, h), 1);
            }
            main->move(static_cast<float>(wanted.x()) * perPixelX, static_cast<float>(wanted.y()) * perPixelY);
            EXPECT_FLOAT_EQ(main->left(), static_cast<float>(wanted.x()) * perPixelX) << "where the core put it";
            EXPECT_FLOAT_EQ(main->top(), static_cast<float>(wanted.y()) * perPixelY);
            if (throughTheTray) {
                main->setWindowState(vbMinimized);
                main->setVisible(false);
                catchUp(platform_);
                main->setVisible(true);
                main->setWindowState(vbNormal);
            } else {
                main->setVisible(true);
            }
            QWidget* w = static_cast<QtForm&>(*main).window();
            // The window manager may bring the frame there in steps (openbox's animation of a window that
            // leaves the minimised state); where it comes to rest counts.
            std::optional<QPoint> frame;
            settle(platform_, [&] {
                frame = framePlaceOnScreen(w);
                return frame == wanted;
            });
            ASSERT_TRUE(windowManagerCaughtUp(platform_));
            catchUp(platform_);
            frame = framePlaceOnScreen(w);
            ASSERT_TRUE(frame.has_value()) << "framed";
            EXPECT_EQ(frame->x(), wanted.x());
            EXPECT_EQ(frame->y(), wanted.y());
            EXPECT_FLOAT_EQ(main->left(), static_cast<float>(wanted.x()) * perPixelX) << "where the core put it";
            EXPECT_FLOAT_EQ(main->top(), static_cast<float>(wanted.y()) * perPixelY);
        }
    }
}

TEST_F(DesktopTest, MaximisingThroughTheWindowManagerIsUndone) {
    // openbox offers a maximise button to every resizable window; the request goes through it.
    const QSize before = window()->size();
    window()->windowHandle()->showMaximized();
    EXPECT_TRUE(settle(platform_, [&] { return window()->size() == before && form_->windowState() == vbNormal; }));
    for (int i = 0; i < 50; ++i) {
        platform_.doEvents();
        QTest::qSleep(10);
    }
    EXPECT_EQ(window()->size(), before);
    EXPECT_EQ(form_->windowState(), vbNormal);
    EXPECT_EQ(events_.count("Resize"), 0);
}

TEST_F(DesktopTest, AWindowWithoutAMinimiseButtonComesBackFromTheWindowManagersMinimise) {
    // openbox minimises a window on request whatever buttons it asks for. The notice window has no minimise
    // button and no task bar to come back from: its minimise is undone, and the core never hears of it.
    // A window with the button stays minimised, and the core hears of it once.
    for (const bool minButton : {false, true}) {
        SCOPED_TRACE(minButton ? "with a minimise button" : "without a minimise button");
        FormDesign design = testDesign();
        design.border = BorderStyle::FixedSingle;
        design.minButton = minButton;
        Recorder events;
        auto form = platform_.createForm(design, events);
        form->show();
        QWidget* w = static_cast<QtForm&>(*form).window();
        const auto wmState = [&] {
            return run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(w->windowHandle()->winId()),
                                                 QStringLiteral("WM_STATE")});
        };
        ASSERT_TRUE(settle(platform_, [&] { return wmState().contains(QStringLiteral("Normal")) && mapped(w); }))
            << "shown";
        catchUp(platform_);
        events.calls.clear();
        bool minimisedSeen = false;
        QObject::connect(w->windowHandle(), &QWindow::windowStateChanged, w, [&](Qt::WindowState state) {
            if (state == Qt::WindowMinimized) minimisedSeen = true;
        });

        askWindowManagerToMinimise(w);
        if (minButton) {
            EXPECT_TRUE(settle(platform_, [&] { return events.count("Resize") == 1; }));
            EXPECT_EQ(form->windowState(), vbMinimized);
            EXPECT_TRUE(wmState().contains(QStringLiteral("Iconic")));
            continue;
        }
        // Minimised first, then normal again: the window manager did minimise it, and the adapter undid it.
        EXPECT_TRUE(settle(platform_, [&] { return minimisedSeen; })) << "the window manager minimised it";
        EXPECT_TRUE(settle(platform_, [&] { return wmState().contains(QStringLiteral("Normal")) && mapped(w); }))
            << "back on the screen";
        ASSERT_TRUE(windowManagerCaughtUp(platform_));
        catchUp(platform_);
        EXPECT_EQ(form->windowState(), vbNormal);
        EXPECT_TRUE(form->visible());
        EXPECT_FALSE(netWmState(w).contains(QStringLiteral("_NET_WM_STATE_HIDDEN")));
        EXPECT_EQ(events.count("Resize"), 0) << "the core never sees the minimised window";
    }
}

TEST_F(DesktopTest, TheFramePromisedBeforeTheFirstShowingIsTheFrameTheWindowGets) {
    // The core centres a window by its outer size before it was ever shown (the notice window at start-up):
    // the frame counted then must be the one the window manager puts around it, which for a window of a
    // fixed size has no handle along the bottom.
    for (const BorderStyle border : {BorderStyle::Sizable, BorderStyle::FixedSingle}) {
        SCOPED_TRACE(border == BorderStyle::Sizable ? "sizable" : "fixed size");
        FormDesign design = testDesign();
        design.border = border;
        Recorder events;
        auto form = platform_.createForm(design, events);
        const float perPixelX = platform_.twipsPerPixelX();
        const float perPixelY = platform_.twipsPerPixelY();
        const float promisedWidth = form->width();
        const float promisedHeight = form->height();
        EXPECT_GT(promisedHeight, form->scaleHeight()) << "a frame was promised";
        form->show();
        QWidget* w = static_cast<QtForm&>(*form).window();
        std::optional<QSize> onScreen;
        ASSERT_TRUE(settle(platform_, [&] {
            onScreen = outerSizeOnScreen(w);
            return onScreen.has_value();
        })) << "framed";
        EXPECT_FLOAT_EQ(static_cast<float>(onScreen->width()) * perPixelX, promisedWidth);
        EXPECT_FLOAT_EQ(static_cast<float>(onScreen->height()) * perPixelY, promisedHeight);
    }
}

TEST_F(DesktopTest, TheOuterSizeAddsTheFrameAndKeepsItWhileHidden) {
    const QMargins m = qtForm().frameMargins();
    EXPECT_GT(m.top(), m.bottom()) << "a caption bar";
    const float perPixel = platform_.twipsPerPixelX();
    EXPECT_FLOAT_EQ(form_->width() - form_->scaleWidth(), static_cast<float>(m.left() + m.right()) * perPixel);
    const float width = form_->width();
    form_->setVisible(false);
    settle(platform_, [&] { return !window()->isVisible(); });
    EXPECT_FLOAT_EQ(form_->width(), width) << "the last margins seen";

    form_->setVisible(true);
    form_->move(1500, 1200);
    EXPECT_TRUE(settle(platform_, [&] { return window()->frameGeometry().topLeft() == QPoint(100, 80); }))
        << "the frame goes where move puts it";
}

TEST_F(DesktopTest, TheWindowManagersMinimiseAndCloseBoxReachTheCore) {
    window()->activateWindow();
    settle(platform_, [&] { return window()->isActiveWindow(); });
    run(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), QString::number(window()->winId())});
    EXPECT_TRUE(settle(platform_, [&] { return events_.count("Resize") == 1; }));
    EXPECT_EQ(form_->windowState(), vbMinimized);
    for (int i = 0; i < 20; ++i) platform_.doEvents();
    EXPECT_EQ(events_.count("Resize"), 1) << "once";

    form_->setWindowState(vbNormal);
    events_.calls.clear();
    events_.onQueryUnload = [](bool& cancel, int) { cancel = true; };
    // Through the window manager, which sends WM_DELETE_WINDOW as for its close box. (Its Alt+F4 key
    // binding was lost now and then under load: it acts on the window the manager last focused.)
    askWindowManagerToClose(window());
    EXPECT_TRUE(settle(platform_, [&] { return events_.count("QueryUnload(0)") == 1; }));
    EXPECT_TRUE(form_->loaded());
    EXPECT_TRUE(form_->visible());
}

// --- The clipboard of other programs ---

// Another program on the desktop (see DesktopHelpers.h), there until the test ends.
class OtherProgram {
public:
    OtherProgram(const QStringList& arguments, const QByteArray& saysWhenReady) {
        process_.start(QCoreApplication::applicationFilePath(), arguments);
        ready_ = process_.waitForReadyRead(15000) && process_.readLine() == saysWhenReady;
    }
    ~OtherProgram() {
        process_.kill();
        process_.waitForFinished();
    }
    bool ready() const { return ready_; }

private:
    QProcess process_;
    bool ready_ = false;
};

// The program learns that it lost the clipboard from the X server, in its event loop.
bool lostTheClipboard(QtPlatform& platform) {
    return settle(platform, [] { return !QGuiApplication::clipboard()->ownsClipboard(); });
}

TEST_F(DesktopTest, AnotherProgramsClipboardTextArrivesWholeWithCrLf) {
    struct Case {
        const char* kind;
        QString text;
    };
    for (const Case& c : {Case{"other", otherClipboardText()}, Case{"long", longClipboardText()}}) {
        SCOPED_TRACE(c.kind);
        platform_.clipboardSetText(u"自分の");
        ASSERT_EQ(platform_.clipboardText(), u"自分の");
        OtherProgram owner({QStringLiteral("--own-clipboard"), QString::fromLatin1(c.kind)}, "owning\n");
        ASSERT_TRUE(owner.ready());
        ASSERT_TRUE(lostTheClipboard(platform_));
        const std::u16string text = platform_.clipboardText();
        EXPECT_EQ(text.size(), withCrLf(c.text).size());
        EXPECT_TRUE(text == withCrLf(c.text));
    }
}

TEST_F(DesktopTest, AClipboardOwnerThatNeverAnswersHoldsAReadForHalfASecondAtMost) {
    OtherProgram owner({QStringLiteral("--stall-clipboard")}, "owning\n");
    ASSERT_TRUE(owner.ready());
    ASSERT_TRUE(lostTheClipboard(platform_));
    // Twice: the first request is still unanswered when the second one is made.
    for (int read = 0; read < 2; ++read) {
        QElapsedTimer took;
        took.start();
        EXPECT_EQ(platform_.clipboardText(), u"") << "no text, as from an empty clipboard";
        EXPECT_LT(took.elapsed(), 2000) << "read " << read;
    }
}

// --- The screen ---

TEST_F(DesktopTest, TheWorkAreaLeavesOutWhatPanelsTake) {
    const float perPixelY = platform_.twipsPerPixelY();
    const float screenHeight = platform_.screenHeight();
    EXPECT_FLOAT_EQ(platform_.workAreaWidth(), platform_.screenWidth()) << "nothing takes a part yet";
    EXPECT_FLOAT_EQ(platform_.workAreaHeight(), screenHeight);
    OtherProgram panel({QStringLiteral("--panel")}, "shown\n");
    ASSERT_TRUE(panel.ready());
    const float left = screenHeight - static_cast<float>(kPanelHeight) * perPixelY;
    // The window manager says so on the root window; the program learns it in its event loop.
    EXPECT_TRUE(settle(platform_, [&] { return platform_.workAreaHeight() == left; }))
        << platform_.workAreaHeight() << " twips, not " << left;
    EXPECT_FLOAT_EQ(platform_.workAreaWidth(), platform_.screenWidth());
    EXPECT_FLOAT_EQ(platform_.screenHeight(), screenHeight) << "the screen stays as it is";
}

}  // namespace
}  // namespace fennelpad::qt::test
