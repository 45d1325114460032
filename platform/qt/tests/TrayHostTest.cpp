// Whether the desktop has a notification area, as the program asks it (QtPlatform::trayHostPresent). Each
// case starts a desktop of its own: Xvfb and openbox, with or without a trayer panel (an XEmbed tray),
// and with or without a private session bus that has a StatusNotifierWatcher on it. The question is put
// by a fresh process of this program (started with --ask), since Qt looks for a watcher only once in a
// process; that process answers once at its start and again for every line it reads.
#include "platform/qt/Application.h"
#include "platform/qt/QtPlatform.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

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

// --- processes this test starts ----------------------------------------------------------------------

// A started program that ends with the test: SIGTERM from the destructor, and from the kernel should the
// test itself die first.
class Process {
public:
    // `stdoutFd` >= 0 becomes the program's output; otherwise its output goes to `log`. `inputFd` >= 0
    // becomes its input.
    Process(const std::vector<std::string>& argv, const std::string& log, int stdoutFd = -1, int inputFd = -1,
            int passFd = -1) {
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ != 0) return;
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) ::_exit(127);
        const int logFd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ::dup2(stdoutFd >= 0 ? stdoutFd : logFd, 1);
        ::dup2(logFd, 2);
        ::dup2(inputFd >= 0 ? inputFd : ::open("/dev/null", O_RDONLY), 0);
        if (passFd >= 0) ::dup2(passFd, 3);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ~Process() { end(); }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool started() const { return pid_ > 0; }
    // SIGTERM first; a program that does not end on it within a few seconds is killed.
    void end() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        const auto until = std::chrono::steady_clock::now() + 5s;
        while (::waitpid(pid_, nullptr, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= until) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(10ms);
        }
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

bool waitFor(const std::function<bool()>& ready, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (ready()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return ready();
}

// One line from a descriptor, waiting at most `limit`; nullopt when none came.
std::optional<std::string> readLine(int fd, std::chrono::milliseconds limit) {
    std::string line;
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        char c = 0;
        const ssize_t got = ::read(fd, &c, 1);
        if (got == 1) {
            if (c == '\n') return line;
            line += c;
        } else if (got == 0) {
            return std::nullopt;
        } else if (errno == EAGAIN) {
            std::this_thread::sleep_for(10ms);
        } else if (errno != EINTR) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// A pipe; the test reads its end without blocking, a child reads the other kind (its input) blocking.
struct Pipe {
    int read = -1;
    int write = -1;
    explicit Pipe(bool readBlocks = false) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) == 0) {
            read = fds[0];
            write = fds[1];
            if (!readBlocks) ::fcntl(read, F_SETFL, O_NONBLOCK);
        }
    }
    ~Pipe() {
        closeWrite();
        if (read >= 0) ::close(read);
    }
    void closeWrite() {
        if (write >= 0) ::close(write);
        write = -1;
    }
};

// --- the desktop -------------------------------------------------------------------------------------

enum class Bus { None, Plain, Watcher };

class Desktop {
public:
    Desktop() {
        std::string pattern = (std::filesystem::temp_directory_path() / "fennelpad-trayhost-XXXXXX").string();
        if (::mkdtemp(pattern.data())) folder_ = pattern;
    }
    ~Desktop() {
        // The asking process ends at the end of its input.
        askerInput_.reset();
        asker_.reset();
        watcher_.reset();
        bus_.reset();
        tray_.reset();
        wm_.reset();
        x_.reset();
        if (connection_) xcb_disconnect(connection_);
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }

    std::string log() const { return folder_ + "/desktop.log"; }

    // Xvfb and openbox.
    bool start() {
        if (folder_.empty()) return false;
        Pipe ready;
        x_ = std::make_unique<Process>(std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0",
                                                                "1024x768x24", "-nolisten", "tcp", "-noreset"},
                                       log(), -1, -1, ready.write);
        ready.closeWrite();
        const std::optional<std::string> number = readLine(ready.read, 30s);
        if (!number || number->empty()) return false;
        display_ = ":" + *number;
        connection_ = xcb_connect(display_.c_str(), nullptr);
        if (xcb_connection_has_error(connection_)) return false;
        const std::string wmReady = folder_ + "/openbox-ready";
        wm_ = std::make_unique<Process>(std::vector<std::string>{"env", "DISPLAY=" + display_, "openbox",
                                                                 "--sm-disable", "--startup", "touch " + wmReady},
                                        log());
        return waitFor([&] { return std::filesystem::exists(wmReady); }, 20s);
    }

    bool startTray() {
        tray_ = std::make_unique<Process>(
            std::vector<std::string>{"env", "DISPLAY=" + display_, "trayer", "--edge", "top", "--align", "right",
                                     "--widthtype", "pixel", "--width", "100", "--heighttype", "pixel", "--height",
                                     "24", "--SetDockType", "true"},
            log());
        return waitFor([&] { return trayOwned(); }, 20s);
    }

    bool startBus(Bus kind) {
        if (kind == Bus::None) return true;
        const std::string socket = folder_ + "/bus";
        busAddress_ = "unix:path=" + socket;
        Pipe ready;
        bus_ = std::make_unique<Process>(std::vector<std::string>{"dbus-daemon", "--session", "--nofork",
                                                                  "--address=" + busAddress_, "--print-address=1"},
                                         log(), ready.write);
        ready.closeWrite();
        if (!readLine(ready.read, 20s)) return false;
        if (kind == Bus::Plain) return true;
        Pipe said;
        watcher_ = std::make_unique<Process>(std::vector<std::string>{"env", "DBUS_SESSION_BUS_ADDRESS=" + busAddress_,
                                                                      "/usr/bin/python3", FENNELPAD_WATCHER},
                                             log(), said.write);
        said.closeWrite();
        const std::optional<std::string> line = readLine(said.read, 20s);
        return line && *line == "ready";
    }

    // Starts the asking process and returns its first answer.
    std::string startAsking() {
        // Without a bus of its own the process gets an address where none listens: no desktop's bus and
        // its watcher may answer instead.
        const std::string bus = busAddress_.empty() ? "unix:path=" + folder_ + "/no-bus" : busAddress_;
        askerInput_ = std::make_unique<Pipe>(true);
        askerOutput_ = std::make_unique<Pipe>();
        asker_ = std::make_unique<Process>(
            std::vector<std::string>{"env", "DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb", "XDG_RUNTIME_DIR=" + folder_,
                                     "DBUS_SESSION_BUS_ADDRESS=" + bus, self, "--ask"},
            log(), askerOutput_->write, askerInput_->read);
        askerOutput_->closeWrite();
        return nextAnswer();
    }

    std::string askAgain() {
        if (::write(askerInput_->write, "\n", 1) != 1) return "no question";
        return nextAnswer();
    }

private:
    std::string nextAnswer() {
        const std::optional<std::string> line = readLine(askerOutput_->read, 30s);
        return line ? *line : "no answer";
    }

    // Whether something owns the XEmbed tray selection of screen 0, as Qt looks for it.
    bool trayOwned() {
        const char name[] = "_NET_SYSTEM_TRAY_S0";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, sizeof name - 1, name), nullptr);
        if (!atom) return false;
        xcb_get_selection_owner_reply_t* owner =
            xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, atom->atom), nullptr);
        const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
        std::free(owner);
        std::free(atom);
        return owned;
    }

    std::string folder_;
    std::string display_;
    std::string busAddress_;
    xcb_connection_t* connection_ = nullptr;
    std::unique_ptr<Process> x_, wm_, tray_, bus_, watcher_, asker_;
    std::unique_ptr<Pipe> askerInput_, askerOutput_;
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

}  // namespace

int main(int argc, char** argv) {
    self = std::filesystem::canonical("/proc/self/exe").string();
    if (argc == 2 && std::strcmp(argv[1], "--ask") == 0) return ask(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    for (const char* tool : {"Xvfb", "openbox", "trayer", "dbus-daemon", "/usr/bin/python3"}) {
        const std::string command = std::string("command -v ") + tool + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "qt_tray_host_tests: %s is missing (scripts/deps.sh test installs it)\n", tool);
            return 1;
        }
    }
    return RUN_ALL_TESTS();
}
