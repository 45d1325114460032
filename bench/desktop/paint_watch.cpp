// Tells when something is drawn on the screen, and sends the input that makes it: paint_watch.
//
// Prints "ready" once the X server reports every drawing on the root window and its inferiors (the DAMAGE
// extension, raw rectangles); then one line per drawing, "paint SECONDS X Y WIDTH HEIGHT": CLOCK_MONOTONIC
// when the report arrived and the rectangle drawn, in screen coordinates. A window's first paint is the first
// rectangle inside its client area after the step that shows it; the reader picks it out, since only it
// knows where the window comes up. No polling: the server sends each report as the drawing is done.
//
// Reads commands from its standard input, one a line, and sends them as a person's input (XTEST), so that
// the moment of the input is known to a fraction of a millisecond rather than to the start of a process:
//   click X Y          the pointer to X Y, then a press and a release of the left button
//   key NAME...        the keys pressed in order and released in reverse (Alt_L, Control_L, Return,
//                      Escape, a to z)
// and answers each with "sent SECONDS", the moment the press went to the server. Ends when its standard
// input closes, or after an hour.

#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <xcb/xtest.h>

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

double monotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The server refuses the extensions' requests from a client that has not said which version it speaks.
bool setUpDamage(xcb_connection_t* connection, xcb_window_t root) {
    std::free(xcb_xfixes_query_version_reply(connection, xcb_xfixes_query_version(connection, 5, 0), nullptr));
    xcb_damage_query_version_reply_t* version =
        xcb_damage_query_version_reply(connection, xcb_damage_query_version(connection, 1, 1), nullptr);
    if (!version) return false;
    std::free(version);
    const xcb_damage_damage_t damage = xcb_generate_id(connection);
    xcb_generic_error_t* error = xcb_request_check(
        connection, xcb_damage_create_checked(connection, damage, root, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES));
    if (error) {
        std::free(error);
        return false;
    }
    return true;
}

std::uint32_t keysymOf(const std::string& name) {
    if (name == "Alt_L") return 0xffe9;
    if (name == "Control_L") return 0xffe3;
    if (name == "Return") return 0xff0d;
    if (name == "Escape") return 0xff1b;
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') return static_cast<std::uint32_t>(name[0]);
    return 0;
}

class Input {
public:
    Input(xcb_connection_t* connection, xcb_window_t root) : connection_(connection), root_(root) {
        const xcb_setup_t* setup = xcb_get_setup(connection);
        first_ = setup->min_keycode;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
            connection, xcb_get_keyboard_mapping(connection, first_, static_cast<std::uint8_t>(count)), nullptr);
        if (!mapping) return;
        perCode_ = mapping->keysyms_per_keycode;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping);
        symbols_.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(mapping));
        std::free(mapping);
    }

    // Every request before it has been handled by the server.
    void sync() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

    double click(int x, int y) {
        xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, static_cast<std::int16_t>(x),
                            static_cast<std::int16_t>(y), 0);
        sync();
        const double sent = monotonicSeconds();
        xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
        return sent;
    }

    // The last key's press is the moment sent; the keys before it are held first.
    double keys(const std::vector<std::uint8_t>& codes) {
        for (std::size_t i = 0; i + 1 < codes.size(); ++i)
            xcb_test_fake_input(connection_, XCB_KEY_PRESS, codes[i], XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
        const double sent = monotonicSeconds();
        xcb_test_fake_input(connection_, XCB_KEY_PRESS, codes.back(), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        for (std::size_t i = codes.size(); i-- > 0;)
            xcb_test_fake_input(connection_, XCB_KEY_RELEASE, codes[i], XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
        return sent;
    }

    std::uint8_t code(std::uint32_t keysym) const {
        if (perCode_ == 0 || keysym == 0) return 0;
        for (std::size_t i = 0; i < symbols_.size(); i += perCode_)
            if (symbols_[i] == keysym) return static_cast<std::uint8_t>(first_ + i / perCode_);
        return 0;
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t root_;
    std::uint8_t first_ = 0;
    std::size_t perCode_ = 0;
    std::vector<xcb_keysym_t> symbols_;
};

// One command line; false for one it does not know.
bool run(Input& input, const std::string& line) {
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    double sent = 0;
    if (verb == "click") {
        int x = 0, y = 0;
        if (!(words >> x >> y)) return false;
        sent = input.click(x, y);
    } else if (verb == "key") {
        std::vector<std::uint8_t> codes;
        for (std::string name; words >> name;) {
            const std::uint8_t code = input.code(keysymOf(name));
            if (code == 0) return false;
            codes.push_back(code);
        }
        if (codes.empty()) return false;
        sent = input.keys(codes);
    } else {
        return false;
    }
    std::printf("sent %.6f\n", sent);
    return true;
}

}  // namespace

int main() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "paint_watch: no display\n");
        return 2;
    }
    const xcb_query_extension_reply_t* damageExtension = xcb_get_extension_data(connection, &xcb_damage_id);
    const xcb_query_extension_reply_t* testExtension = xcb_get_extension_data(connection, &xcb_test_id);
    if (!damageExtension || !damageExtension->present || !testExtension || !testExtension->present) {
        std::fprintf(stderr, "paint_watch: the X server lacks DAMAGE or XTEST\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    if (!setUpDamage(connection, root)) {
        std::fprintf(stderr, "paint_watch: the X server refused to report drawing\n");
        return 2;
    }
    Input input(connection, root);
    const auto notify = static_cast<std::uint8_t>(damageExtension->first_event + XCB_DAMAGE_NOTIFY);
    std::printf("ready\n");
    std::fflush(stdout);

    const double deadline = monotonicSeconds() + 3600;
    std::string pending;
    pollfd fds[2] = {{xcb_get_file_descriptor(connection), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    while (monotonicSeconds() < deadline) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            if ((event->response_type & 0x7f) == notify) {
                const auto* damage = reinterpret_cast<const xcb_damage_notify_event_t*>(event);
                std::printf("paint %.6f %d %d %u %u\n", monotonicSeconds(), damage->area.x, damage->area.y,
                            damage->area.width, damage->area.height);
            }
            std::free(event);
        }
        std::fflush(stdout);
        if (xcb_connection_has_error(connection)) return 1;
        if (poll(fds, 2, 1000) < 0) return 1;
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char buffer[256];
            const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
            if (got <= 0) break;
            pending.append(buffer, static_cast<std::size_t>(got));
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
                if (!run(input, pending.substr(0, end))) std::printf("unknown %s\n", pending.substr(0, end).c_str());
            }
            std::fflush(stdout);
        }
    }
    xcb_disconnect(connection);
    return 0;
}
