// The adapter on a real X desktop: this test program starts its own Xvfb, the openbox window manager and
// a trayer panel (an XEmbed notification area), runs the tests against them and stops what it started.
// It is also the other programs that the tests need on that desktop (see DesktopHelpers.h).
#include "DesktopHelpers.h"
#include "PrivateDesktop.h"

#include "platform/qt/Application.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSystemTrayIcon>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using fennelpad::qt::test::kPanelHeight;

// Takes the clipboard and never answers a request for it, as a program that hangs does.
int stallClipboard() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) return 2;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const char name[] = "CLIPBOARD";
    xcb_intern_atom_reply_t* clipboard =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
    if (!clipboard) return 2;
    xcb_set_selection_owner(connection, window, clipboard->atom, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, clipboard->atom), nullptr);
    if (!owner || owner->owner != window) return 2;
    std::fputs("owning\n", stdout);
    std::fflush(stdout);
    // The requests wait in the connection, unread, until the test ends this process.
    for (;;) ::pause();
}

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// A panel along the top edge of the screen that keeps windows out of its strip.
int panel() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) return 2;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    const std::uint32_t width = screen->width_in_pixels;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, static_cast<std::uint16_t>(width),
                      kPanelHeight, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t dock = internAtom(connection, "_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, internAtom(connection, "_NET_WM_WINDOW_TYPE"),
                        XCB_ATOM_ATOM, 32, 1, &dock);
    const std::uint32_t strut[12] = {0, 0, kPanelHeight, 0, 0, 0, 0, 0, 0, width - 1, 0, 0};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, internAtom(connection, "_NET_WM_STRUT_PARTIAL"),
                        XCB_ATOM_CARDINAL, 32, 12, strut);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, internAtom(connection, "_NET_WM_STRUT"),
                        XCB_ATOM_CARDINAL, 32, 4, strut);
    xcb_map_window(connection, window);
    xcb_flush(connection);
    std::fputs("shown\n", stdout);
    std::fflush(stdout);
    for (;;) ::pause();
}

// Another Qt program that puts text on the clipboard and answers for it until it is ended.
int ownClipboard(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    QGuiApplication application(argc, argv);
    const QString kind = QString::fromLatin1(argv[2]);
    QGuiApplication::clipboard()->setText(kind == QLatin1String("long") ? fennelpad::qt::test::longClipboardText()
                                                                        : fennelpad::qt::test::otherClipboardText());
    std::fputs("owning\n", stdout);
    std::fflush(stdout);
    return QGuiApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
    using namespace fennelpad::qt::test;
    using namespace std::chrono_literals;
    if (argc == 2 && std::strcmp(argv[1], "--stall-clipboard") == 0) return stallClipboard();
    if (argc == 3 && std::strcmp(argv[1], "--own-clipboard") == 0) return ownClipboard(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "--panel") == 0) return panel();
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    if (const char* tool = missingProgram({"Xvfb", "openbox", "trayer", "xdotool", "xprop"})) {
        std::fprintf(stderr,
                     "qt_desktop_tests: %s is missing; the desktop tests need Xvfb, openbox, trayer, "
                     "xdotool and xprop\n",
                     tool);
        return 1;
    }
    // No session bus: the tray icon takes the XEmbed path to trayer.
    PrivateDesktop desktop("desktop");
    if (!desktop.startX({"-screen", "0", "1280x800x24", "-dpi", "96"}) || !desktop.startWindowManager() ||
        !desktop.startTray("120")) {
        std::fprintf(stderr, "qt_desktop_tests: the desktop did not start\n");
        return 1;
    }
    desktop.useInThisProcess();
    int result = 0;
    {
        fennelpad::qt::Application application(argc, argv);
        // The panel embeds icons once it owns the tray selection.
        if (!waitFor(
                [] {
                    QCoreApplication::processEvents();
                    return QSystemTrayIcon::isSystemTrayAvailable();
                },
                20s)) {
            std::fprintf(stderr, "qt_desktop_tests: trayer provides no notification area\n");
            return 1;
        }
        result = RUN_ALL_TESTS();
    }
    return result;
}
