// One start of the program as far as its single-instance lock, on a machine of the test's own: in a mount
// namespace of its own the probe sees the two folders the test gives as /run/user and /tmp. Every probe
// of one test binds the same two folders, so its probes meet one another as starts on one machine do,
// and never another test's.
//
//   qt_instance_lock_probe RUN-USER TMP UID GID [FD]
//       As the user: prints "previous" when QtPlatform::previousInstance() says, twice, that another
//       instance runs, else "first"; with FD (the reading end of a pipe) it then starts a child of its
//       own that lives until that pipe closes, and prints "child PID". It keeps what it took until its
//       input closes.
//   qt_instance_lock_probe --linger
//       Waits until its input closes.
#include "platform/qt/Application.h"
#include "platform/qt/QtPlatform.h"

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void waitForEndOfInput() {
    char byte = 0;
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
        if (got == 0 || (got < 0 && errno != EINTR)) return;
    }
}

int failed(const char* what) {
    std::fprintf(stderr, "%s: %s\n", what, std::strerror(errno));
    return 2;
}

bool bind(const char* folder, const char* onto) { return ::mount(folder, onto, nullptr, MS_BIND, nullptr) == 0; }

// A process that outlives its parent, with everything the parent did not keep from it, until the pipe
// closes.
pid_t startChild(int pipe) {
    const pid_t child = ::fork();
    if (child != 0) return child;
    const int nothing = ::open("/dev/null", O_WRONLY);
    ::dup2(pipe, STDIN_FILENO);
    ::dup2(nothing, STDOUT_FILENO);
    ::dup2(nothing, STDERR_FILENO);
    ::execl("/proc/self/exe", "qt_instance_lock_probe", "--linger", static_cast<char*>(nullptr));
    ::_exit(127);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--linger") == 0) {
        waitForEndOfInput();
        return 0;
    }
    const bool withChild = argc == 6;
    if (argc != 5 && !withChild) {
        std::fputs("usage: qt_instance_lock_probe RUN-USER TMP UID GID [FD] | --linger\n", stderr);
        return 2;
    }
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        !bind(argv[1], "/run/user") || !bind(argv[2], "/tmp")) {
        return failed("cannot make the machine");
    }
    const auto uid = static_cast<uid_t>(std::strtoul(argv[3], nullptr, 10));
    const auto gid = static_cast<gid_t>(std::strtoul(argv[4], nullptr, 10));
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
        return failed("cannot become the user");

    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    fennelpad::qt::Application application(argc, argv);
    fennelpad::qt::QtPlatform platform;
    const bool previous = platform.previousInstance();
    if (platform.previousInstance() != previous) {
        std::puts("asked again, the platform changed its answer");
    } else {
        std::puts(previous ? "previous" : "first");
    }
    if (withChild) {
        const pid_t child = startChild(std::atoi(argv[5]));
        if (child < 0) return failed("cannot start a child");
        std::printf("child %ld\n", static_cast<long>(child));
    }
    std::fflush(stdout);
    waitForEndOfInput();
    return 0;
}
