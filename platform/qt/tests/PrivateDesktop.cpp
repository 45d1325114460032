#include "PrivateDesktop.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace fennelpad::qt::test {
namespace {

using namespace std::chrono_literals;

// Where `program` is: itself when it names a path, otherwise the first match on the PATH; "" when nowhere.
std::string located(const std::string& program) {
    if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0 ? program : "";
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "";
    for (std::size_t start = 0; start <= folders.size();) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string candidate = folders.substr(start, end - start) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return "";
}

std::vector<char*> pointersTo(const std::vector<std::string>& lines) {
    std::vector<char*> pointers;
    for (const std::string& line : lines) pointers.push_back(const_cast<char*>(line.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

std::string nameOf(const std::string& variable) { return variable.substr(0, variable.find('=')); }

// `from` as descriptor `to` of the program about to be run.
void place(int from, int to) {
    if (from == to)
        ::fcntl(to, F_SETFD, 0);
    else
        ::dup2(from, to);
}

}  // namespace

bool waitFor(const std::function<bool()>& ready, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (ready()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return ready();
}

std::optional<std::string> readLine(int fd, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    std::string line;
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd readable{fd, POLLIN, 0};
        const int polled = ::poll(&readable, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) return std::nullopt;
        char c = 0;
        if (::read(fd, &c, 1) != 1) return std::nullopt;
        if (c == '\n') return line;
        line += c;
    }
}

const char* missingProgram(std::initializer_list<const char*> programs) {
    for (const char* program : programs)
        if (located(program).empty()) return program;
    return nullptr;
}

Pipe::Pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) == 0) {
        read = fds[0];
        write = fds[1];
    }
}

Pipe::~Pipe() {
    closeWrite();
    if (read >= 0) ::close(read);
}

void Pipe::closeWrite() {
    if (write >= 0) ::close(write);
    write = -1;
}

Process::Process(const std::vector<std::string>& argv, const Streams& streams, const std::string& log,
                 const std::optional<std::vector<std::string>>& environment) {
    const std::string program = argv.empty() ? "" : located(argv[0]);
    if (program.empty()) return;
    // Everything the new process needs is made here: the test program may run threads, and between the
    // fork and the exec only calls that take no lock are safe.
    std::vector<std::string> variables;
    if (environment) {
        variables = *environment;
    } else {
        for (char** variable = environ; *variable; ++variable) variables.emplace_back(*variable);
    }
    const std::vector<char*> args = pointersTo(argv);
    const std::vector<char*> envp = pointersTo(variables);
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ != 0) return;
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(127);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const int logFd = log.empty() ? 2 : ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    place(streams.input >= 0 ? streams.input : ::open("/dev/null", O_RDONLY | O_CLOEXEC), 0);
    place(streams.output >= 0 ? streams.output : log.empty() ? 1 : logFd, 1);
    place(logFd, 2);
    if (streams.passed >= 0) place(streams.passed, 3);
    ::execve(program.c_str(), args.data(), envp.data());
    ::_exit(127);
}

bool Process::running() {
    if (pid_ <= 0) return false;
    if (::waitpid(pid_, nullptr, WNOHANG) == 0) return true;
    pid_ = -1;
    return false;
}

bool Process::succeeds() {
    int status = 0;
    const bool ended = pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_;
    pid_ = -1;
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Process::end() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    if (!waitFor([&] { return ::waitpid(pid_, nullptr, WNOHANG) != 0; }, 5s)) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
}

PrivateDesktop::PrivateDesktop(const std::string& name) {
    std::string pattern = (std::filesystem::temp_directory_path() / ("fennelpad-" + name + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data())) folder_ = pattern;
}

PrivateDesktop::~PrivateDesktop() {
    if (connection_) xcb_disconnect(connection_);
    while (!started_.empty()) started_.pop_back();
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

bool PrivateDesktop::startX(const std::vector<std::string>& options) {
    if (folder_.empty()) return false;
    // The server picks a free display itself and says which once it accepts connections. It never resets:
    // a reset when its last client leaves would refuse the next one for a moment.
    std::vector<std::string> argv{"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-noreset"};
    argv.insert(argv.end(), options.begin(), options.end());
    Pipe ready;
    keep(start(argv, {.passed = ready.write}));
    ready.closeWrite();
    const std::optional<std::string> number = readLine(ready.read, 30s);
    if (!number || number->empty()) return false;
    display_ = ":" + *number;
    connection_ = xcb_connect(display_.c_str(), nullptr);
    return xcb_connection_has_error(connection_) == 0;
}

bool PrivateDesktop::startWindowManager() {
    if (display_.empty()) return false;
    const std::string marker = folder_ + "/openbox-ready";
    keep(start({"openbox", "--sm-disable", "--startup", "touch '" + marker + "'"}));
    return waitFor([&] { return std::filesystem::exists(marker); }, 20s);
}

bool PrivateDesktop::startTray(const std::string& width) {
    if (display_.empty()) return false;
    tray_ = &keep(start({"trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", width,
                         "--heighttype", "pixel", "--height", "24", "--SetDockType", "true"}));
    return waitFor([&] { return trayOwned(); }, 20s);
}

bool PrivateDesktop::stopTray() {
    const auto tray = std::find_if(started_.begin(), started_.end(), [&](const auto& p) { return p.get() == tray_; });
    if (tray == started_.end()) return false;
    started_.erase(tray);
    tray_ = nullptr;
    return waitFor([&] { return !trayOwned(); }, 20s);
}

bool PrivateDesktop::startBus() {
    bus_ = startOtherBus("bus");
    return !bus_.empty();
}

std::string PrivateDesktop::startOtherBus(const std::string& socket) {
    if (folder_.empty()) return "";
    Pipe ready;
    keep(start(
        {"dbus-daemon", "--session", "--nofork", "--print-address=3", "--address=unix:path=" + folder_ + "/" + socket},
        {.passed = ready.write}));
    ready.closeWrite();
    return readLine(ready.read, 20s).value_or("");
}

bool PrivateDesktop::startWeston() {
    if (folder_.empty()) return false;
    const std::string config = folder_ + "/weston.ini";
    std::ofstream(config) << "[core]\nidle-time=0\n[shell]\npanel-position=none\nanimation=none\n"
                             "close-animation=none\n[input-method]\npath=\n";
    wayland_ = "wayland-fennelpad-test";
    Process& weston = keep(start({"weston", "--backend=headless-backend.so", "--socket=" + wayland_,
                                  "--config=" + config, "--width=1024", "--height=768", "--use-pixman"}));
    // The compositor says nothing when it is ready; a client that finds the shell knows it is.
    const bool ready = waitFor([&] { return !weston.running() || shellOffered(); }, 20s);
    return ready && weston.running();
}

// Whether weston-info, a client of the compositor, finds the shell's interface there.
bool PrivateDesktop::shellOffered() const {
    const std::string answer = folder_ + "/weston-info.txt";
    const int fd = ::open(answer.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool answered = start({"weston-info"}, {.output = fd})->succeeds();
    ::close(fd);
    std::ifstream in(answer);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return answered && text.find("xdg_wm_base") != std::string::npos;
}

std::unique_ptr<Process> PrivateDesktop::start(const std::vector<std::string>& argv, const Streams& streams,
                                               const std::vector<std::string>& environment) const {
    const std::vector<std::pair<std::string, std::string>> desktop = variables();
    const auto given = [&](const std::string& name) {
        return std::any_of(environment.begin(), environment.end(),
                           [&](const std::string& variable) { return nameOf(variable) == name; });
    };
    const auto decided = [&](const std::string& name) {
        return std::any_of(desktop.begin(), desktop.end(),
                           [&](const auto& variable) { return variable.first == name; });
    };
    std::vector<std::string> lines;
    for (char** variable = environ; *variable; ++variable) {
        const std::string name = nameOf(*variable);
        if (!decided(name) && !given(name)) lines.emplace_back(*variable);
    }
    for (const auto& [name, value] : desktop)
        if (!value.empty() && !given(name)) lines.push_back(name + "=" + value);
    lines.insert(lines.end(), environment.begin(), environment.end());
    return std::make_unique<Process>(argv, streams, log(), lines);
}

Process& PrivateDesktop::keep(std::unique_ptr<Process> process) {
    started_.push_back(std::move(process));
    return *started_.back();
}

void PrivateDesktop::useInThisProcess() const {
    for (const auto& [name, value] : variables()) {
        if (value.empty())
            ::unsetenv(name.c_str());
        else
            ::setenv(name.c_str(), value.c_str(), 1);
    }
}

std::vector<std::pair<std::string, std::string>> PrivateDesktop::variables() const {
    const std::string platform = !wayland_.empty() ? "wayland" : !display_.empty() ? "xcb" : "";
    return {
        {"XDG_RUNTIME_DIR", folder_},
        {"DBUS_SESSION_BUS_ADDRESS", bus_.empty() ? "unix:path=" + folder_ + "/no-bus" : bus_},
        {"DISPLAY", display_},
        {"WAYLAND_DISPLAY", wayland_},
        {"QT_QPA_PLATFORM", platform},
    };
}

// Whether something owns the XEmbed tray selection of screen 0, as Qt looks for it.
bool PrivateDesktop::trayOwned() const {
    if (!connection_ || xcb_connection_has_error(connection_)) return false;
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

bool askWindowManager(xcb_connection_t* connection, xcb_window_t window, const char* type, std::uint32_t first,
                      std::uint32_t second) {
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(type)), type), nullptr);
    if (!atom) return false;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom->atom;
    message.data.data32[0] = first;
    message.data.data32[1] = second;
    std::free(atom);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // Checked, so that the request has reached the server before the caller goes on or disconnects.
    std::free(xcb_request_check(
        connection, xcb_send_event_checked(connection, 0, root,
                                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                                           reinterpret_cast<const char*>(&message))));
    return true;
}

}  // namespace fennelpad::qt::test
