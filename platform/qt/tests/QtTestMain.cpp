// One QApplication for all the adapter's tests, offscreen, with a private runtime folder; and the
// child processes that the tests start from this same program.
#include "TestSupport.h"

#include "platform/posix/Memory.h"
#include "platform/qt/Application.h"
#include "platform/qt/QtPlatform.h"

#include <QCoreApplication>
#include <QDialog>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

namespace {

// Ends through the platform with an event posted and an exit handler registered: neither may run, and
// what was written before must come out.
int endProgram(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    fennelpad::qt::Application application(argc, argv);
    fennelpad::qt::QtPlatform platform;
    std::atexit([] { std::fputs("exit handler\n", stdout); });
    QMetaObject::invokeMethod(
        &application, [] { std::fputs("event\n", stdout); }, Qt::QueuedConnection);
    std::fputs("before\n", stdout);
    platform.endProgram();
}

// Sets the soft limit ("as" or "data") to what the process uses now plus the mebibytes given (to half of
// it for "below") and prints what the memory query gives.
int memoryUnderLimit(char** argv) {
    const bool addressSpace = std::strcmp(argv[2], "as") == 0;
    const bool below = std::strcmp(argv[3], "below") == 0;
    const std::uint64_t extra = below ? 0 : static_cast<std::uint64_t>(std::atoll(argv[3])) << 20;
    const fennelpad::posix::MemoryFacts facts = fennelpad::posix::currentMemoryFacts();
    std::ifstream in("/proc/self/status");
    const std::string status((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto used = fennelpad::posix::kilobyteField(status, addressSpace ? "VmSize" : "VmData");
    if (!used || !facts.systemAvailable) return 2;
    rlimit limit{};
    const int resource = addressSpace ? RLIMIT_AS : RLIMIT_DATA;
    if (::getrlimit(resource, &limit) != 0) return 2;
    limit.rlim_cur = static_cast<rlim_t>(below ? *used / 2 : *used + extra);
    if (::setrlimit(resource, &limit) != 0) return 2;
    std::printf("%llu\n", static_cast<unsigned long long>(fennelpad::posix::memoryAvailable()));
    return 0;
}

// Writes each line at once, so that it is on disk however the process ends.
void note(const std::string& file, const std::string& line) { std::ofstream(file, std::ios::app) << line << '\n'; }

// The start-up form of a program that a session end reaches while something modal is open. Its close
// handler notes what it sees in the file; "resumed" is noted if the interrupted handler goes on.
// `what`: message-box, file-dialog, close-question (the close box's question is open), cancel (the
// close handler refuses; nothing modal), idle (nothing modal), quit (no signal: the application is told
// to quit).
int sessionEnd(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string file = argv[2];
    const std::string what = argv[3];
    fennelpad::qt::Application application(argc, argv);
    fennelpad::qt::QtPlatform platform;
    fennelpad::qt::test::Recorder events;
    events.onQueryUnload = [&](bool& cancel, int mode) {
        note(file, "QueryUnload(" + std::to_string(mode) + ")");
        if (mode == 0 && what == "close-question") {
            platform.msgBox(u"簡単保存しますか？", fennelpad::platform::vbQuestion, u"fennelpad",
                            fennelpad::platform::BoxLayer::OverProgram);
            note(file, "resumed");
            cancel = true;
        }
        if (mode == 2 && what == "cancel") {
            cancel = true;
            QTimer::singleShot(0, [&] {
                note(file, "running");
                QCoreApplication::exit(4);
            });
        }
    };
    events.onUnload = [&] { note(file, "Unload"); };
    fennelpad::platform::FormDesign design = fennelpad::qt::test::testDesign();
    design.startupForm = true;
    auto form = platform.createForm(design, events);
    form->show();
    const auto ready = [] {
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
    };
    if (what == "message-box" || what == "file-dialog" || what == "close-question") {
        fennelpad::qt::test::whenShown<QDialog>([&](QDialog*) { ready(); });
        QTimer::singleShot(0, [&] {
            if (what == "message-box")
                platform.msgBox(u"保存しました。", fennelpad::platform::vbInformation, u"fennelpad",
                                fennelpad::platform::BoxLayer::OverProgram);
            else if (what == "file-dialog")
                platform.showOpen(fennelpad::platform::FileDialogRequest{});
            else
                form->close(fennelpad::platform::vbFormControlMenu);
            note(file, "resumed");
        });
    } else if (what == "quit") {
        QTimer::singleShot(0, [] { QCoreApplication::exit(3); });
    } else {
        QTimer::singleShot(0, ready);
    }
    const int status = QCoreApplication::exec();
    note(file, "after the loop");
    return status;
}

// Says which of the session's signals the platform catches once it exists.
int signalDispositions(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    fennelpad::qt::Application application(argc, argv);
    fennelpad::qt::QtPlatform platform;
    for (const auto& [number, name] :
         {std::pair{SIGTERM, "TERM"}, std::pair{SIGHUP, "HUP"}, std::pair{SIGINT, "INT"}}) {
        struct sigaction now {};
        ::sigaction(number, nullptr, &now);
        const char* disposition = now.sa_handler == SIG_IGN   ? "ignored"
                                  : now.sa_handler == SIG_DFL ? "default"
                                                              : "caught";
        std::printf("%s %s\n", name, disposition);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--end-program") == 0) return endProgram(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--memory-under-limit") == 0) return memoryUnderLimit(argv);
    if (argc == 4 && std::strcmp(argv[1], "--session-end") == 0) return sessionEnd(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "--signal-dispositions") == 0) return signalDispositions(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string runtime = (std::filesystem::temp_directory_path() / "fennelpad-qt-tests-XXXXXX").string();
    if (!::mkdtemp(runtime.data())) return 2;
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    int result = 0;
    {
        fennelpad::qt::Application application(argc, argv);
        result = RUN_ALL_TESTS();
    }
    std::error_code ignored;
    std::filesystem::remove_all(runtime, ignored);
    return result;
}
