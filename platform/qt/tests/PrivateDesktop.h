#pragma once
// A desktop of a test program's own. PrivateDesktop makes a temporary folder (the runtime folder of
// everything on the desktop, and the log of all of it) and starts on request an X server (Xvfb) or a
// Wayland compositor (weston), the openbox window manager, a trayer panel (an XEmbed notification area)
// and session buses, each once it is ready. Every program it starts ends with it, newest first, and with
// the test program should that die first; the folder goes last.

#include <sys/types.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fennelpad::qt::test {

// Looks at `ready` every few milliseconds until it holds, for at most `limit`; false when it never did.
bool waitFor(const std::function<bool()>& ready, std::chrono::milliseconds limit);

// The next line written to `fd`, waiting at most `limit` for it; nothing when none came or the writer
// ended first.
std::optional<std::string> readLine(int fd, std::chrono::milliseconds limit);

// The first of `programs` that is not there (on the PATH, or at the path given); nullptr when all are.
const char* missingProgram(std::initializer_list<const char*> programs);

// A pipe; an end reaches a started program only when it is handed over as one of the program's streams.
struct Pipe {
    Pipe();
    ~Pipe();
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    // Once a started program has the write end, so that its end is the end of what is read.
    void closeWrite();

    int read = -1;
    int write = -1;
};

// What a started program has instead of the defaults.
struct Streams {
    int output = -1;  // its standard output; otherwise the log
    int input = -1;   // its standard input; otherwise /dev/null
    int passed = -1;  // its descriptor 3, where a program tells that it is ready
};

// A started program that ends with this object: SIGTERM, and SIGKILL when that has not ended it within a
// few seconds. The kernel sends the SIGTERM too should the test program die first.
class Process {
public:
    // `log` takes the program's errors, and its output unless `streams` gives one; without a log both go
    // where this program's go. `environment` (NAME=value lines) replaces this program's.
    Process(const std::vector<std::string>& argv, const Streams& streams = {}, const std::string& log = {},
            const std::optional<std::vector<std::string>>& environment = std::nullopt);
    ~Process() { end(); }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool started() const { return pid_ > 0; }
    // Whether it has not ended yet.
    bool running();
    // Waits for it to end by itself: whether it exited with status 0.
    bool succeeds();
    void end();

private:
    pid_t pid_ = -1;
};

class PrivateDesktop {
public:
    // `name` tells this test program's folder (fennelpad-NAME-…) from another's.
    explicit PrivateDesktop(const std::string& name);
    ~PrivateDesktop();
    PrivateDesktop(const PrivateDesktop&) = delete;
    PrivateDesktop& operator=(const PrivateDesktop&) = delete;

    const std::string& folder() const { return folder_; }
    std::string log() const { return folder_ + "/desktop.log"; }

    // Xvfb with `options` (the screen's size and depth, its DPI …), once it takes connections.
    bool startX(const std::vector<std::string>& options);
    // openbox, once it manages windows.
    bool startWindowManager();
    // trayer at the top right, `width` pixels wide, once it owns the tray selection.
    bool startTray(const std::string& width);
    // trayer ends as a panel that crashes or restarts does: its selection goes with its window.
    bool stopTray();
    // The desktop's session bus. Without one the desktop's address of the bus leads nowhere, so that no
    // bus of another desktop, and no notification area on it, may answer instead.
    bool startBus();
    // Another session bus, at `socket` in the folder, for a program handed its address; its address, or
    // nothing when it did not start.
    std::string startOtherBus(const std::string& socket);
    // weston without a screen and without an X server, once a client finds its shell.
    bool startWeston();

    // A program on this desktop. Its environment is this program's with the desktop's display, runtime
    // folder, session bus and Qt platform, and `environment` (NAME=value lines) over them; its output and
    // errors go to the log unless `streams` says otherwise.
    std::unique_ptr<Process> start(const std::vector<std::string>& argv, const Streams& streams = {},
                                   const std::vector<std::string>& environment = {}) const;
    // Hands a started program to the desktop, to end with it.
    Process& keep(std::unique_ptr<Process> process);

    // Points this program's own environment at the desktop, for the toolkit it starts.
    void useInThisProcess() const;

private:
    // Each variable the desktop decides, with its value; an empty value unsets it.
    std::vector<std::pair<std::string, std::string>> variables() const;
    bool trayOwned() const;
    bool shellOffered() const;

    std::string folder_;
    std::string display_;
    std::string wayland_;
    std::string bus_;
    xcb_connection_t* connection_ = nullptr;
    std::vector<std::unique_ptr<Process>> started_;
    Process* tray_ = nullptr;
};

// Asks the window manager for something about `window`, as a pager or a task bar does: a client message of
// `type` to the root window. Returns once the server has the message; false when it knows no such type.
bool askWindowManager(xcb_connection_t* connection, xcb_window_t window, const char* type, std::uint32_t first,
                      std::uint32_t second = 0);

}  // namespace fennelpad::qt::test
