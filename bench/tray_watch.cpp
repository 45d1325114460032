// Watches a tray panel for the icon of one program: tray_watch PANEL NAME. Prints "ready" once it has
// looked at the panel; then, as soon as a window named NAME (_NET_WM_NAME) sits anywhere under PANEL,
// the time of CLOCK_MONOTONIC at that moment in seconds, and ends. Ends with status 1 after a minute
// without it.
//
// It asks the X server for the panel's tree every quarter of a millisecond, each level's requests sent
// together, so a reading is late by less than a millisecond; polling with xwininfo is late by the start
// of a process and a sleep, several milliseconds.

#include <xcb/xcb.h>

#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

double monotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The window name as xwininfo shows it; Qt leaves WM_NAME empty on its tray icon window.
xcb_atom_t netWmName(xcb_connection_t* connection) {
    const char text[] = "_NET_WM_NAME";
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof text - 1, text), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_WM_NAME);
    std::free(reply);
    return atom;
}

// The children of each window, asked for at once; then their names, asked for at once.
bool holds(xcb_connection_t* connection, xcb_atom_t nameAtom, const std::vector<xcb_window_t>& windows,
           const std::string& name) {
    std::vector<xcb_query_tree_cookie_t> trees;
    for (const xcb_window_t window : windows) trees.push_back(xcb_query_tree(connection, window));
    std::vector<xcb_window_t> children;
    for (const xcb_query_tree_cookie_t cookie : trees) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, cookie, nullptr);
        if (!tree) continue;
        const xcb_window_t* first = xcb_query_tree_children(tree);
        children.insert(children.end(), first, first + xcb_query_tree_children_length(tree));
        std::free(tree);
    }
    if (children.empty()) return false;
    std::vector<xcb_get_property_cookie_t> names;
    for (const xcb_window_t child : children)
        names.push_back(xcb_get_property(connection, 0, child, nameAtom, XCB_GET_PROPERTY_TYPE_ANY, 0, 64));
    bool found = false;
    for (const xcb_get_property_cookie_t cookie : names) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
        if (!reply) continue;
        const auto length = static_cast<std::size_t>(xcb_get_property_value_length(reply));
        found =
            found || (length == name.size() && std::memcmp(xcb_get_property_value(reply), name.data(), length) == 0);
        std::free(reply);
    }
    return found || holds(connection, nameAtom, children, name);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tray_watch PANEL NAME\n");
        return 2;
    }
    const auto panel = static_cast<xcb_window_t>(std::strtoul(argv[1], nullptr, 0));
    const std::string name = argv[2];
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "tray_watch: no display\n");
        return 2;
    }
    const xcb_atom_t nameAtom = netWmName(connection);
    bool shown = holds(connection, nameAtom, {panel}, name);
    std::printf("ready\n");
    std::fflush(stdout);
    const double deadline = monotonicSeconds() + 60;
    const timespec pause{0, 250'000};
    while (!shown && monotonicSeconds() < deadline) {
        nanosleep(&pause, nullptr);
        shown = holds(connection, nameAtom, {panel}, name);
    }
    if (!shown) return 1;
    std::printf("%.6f\n", monotonicSeconds());
    xcb_disconnect(connection);
    return 0;
}
