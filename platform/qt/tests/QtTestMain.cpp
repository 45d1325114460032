// One QApplication for all the adapter's tests, offscreen, with a private runtime folder.
#include "platform/qt/Application.h"
#include "platform/qt/QtPlatform.h"

#include <QCoreApplication>
#include <QLockFile>

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// A second process of this program that takes the single-instance lock and keeps it until killed.
int holdInstanceLock(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QLockFile lock(QString::fromLocal8Bit(argv[2]));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) return 1;
    std::fputs("locked\n", stdout);
    std::fflush(stdout);
    for (;;) ::pause();
}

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

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--hold-instance-lock") == 0) return holdInstanceLock(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "--end-program") == 0) return endProgram(argc, argv);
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
