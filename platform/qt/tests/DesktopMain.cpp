// The adapter on a real X desktop: this test program starts its own Xvfb, the openbox window manager and
// a trayer panel (an XEmbed notification area), runs the tests against them and stops what it started.
#include "platform/qt/Application.h"

#include <QCoreApplication>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;

bool onPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    for (std::size_t start = 0; start <= rest.size();) {
        const std::size_t end = std::min(rest.find(':', start), rest.size());
        if (::access((rest.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// Starts a program with its output in the log; `passFd`, when given, reaches it as descriptor 3.
pid_t spawn(std::vector<std::string> arguments, const std::string& log, int passFd = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (passFd >= 0) posix_spawn_file_actions_adddup2(&actions, passFd, 3);
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? 0 : pid;
}

bool waitFor(const std::function<bool()>& ready, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (ready()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return ready();
}

int run(const std::string& command) { return std::system(command.c_str()); }

struct Desktop {
    std::vector<pid_t> started;
    std::string folder;

    ~Desktop() {
        // Only what this program started, newest first.
        for (auto it = started.rbegin(); it != started.rend(); ++it) {
            ::kill(*it, SIGTERM);
            ::waitpid(*it, nullptr, 0);
        }
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }

    bool start() {
        std::string pattern = (std::filesystem::temp_directory_path() / "fennelpad-desktop-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) return false;
        folder = pattern;
        ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        // No session bus: the tray icon takes the XEmbed path to trayer.
        ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + folder + "/no-bus").c_str(), 1);
        const std::string log = folder + "/desktop.log";

        // The server picks a free display itself and says which once it accepts connections.
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) return false;
        const pid_t x = spawn(
            {"Xvfb", "-displayfd", "3", "-screen", "0", "1280x800x24", "-dpi", "96", "-nolisten", "tcp"}, log,
            ready[1]);
        ::close(ready[1]);
        if (!x) {
            ::close(ready[0]);
            return false;
        }
        started.push_back(x);
        std::string number;
        char c = 0;
        while (::read(ready[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(ready[0]);
        if (number.empty()) return false;
        ::setenv("DISPLAY", (":" + number).c_str(), 1);

        const pid_t wm = spawn({"openbox", "--sm-disable"}, log);
        if (!wm) return false;
        started.push_back(wm);
        if (!waitFor(
                [] { return run("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window") == 0; },
                10s))
            return false;
        const pid_t tray =
            spawn({"trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "120",
                   "--heighttype", "pixel", "--height", "24", "--SetDockType", "true"},
                  log);
        if (!tray) return false;
        started.push_back(tray);
        return true;
    }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    for (const char* tool : {"Xvfb", "openbox", "trayer", "xdotool", "xprop"}) {
        if (!onPath(tool)) {
            std::fprintf(stderr,
                         "qt_desktop_tests: %s is missing; the desktop tests need Xvfb, openbox, trayer, "
                         "xdotool and xprop\n",
                         tool);
            return 1;
        }
    }
    Desktop desktop;
    if (!desktop.start()) {
        std::fprintf(stderr, "qt_desktop_tests: the desktop did not start\n");
        return 1;
    }
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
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
