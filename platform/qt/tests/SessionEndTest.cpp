// The end of the session reaches a running program: SIGTERM, SIGHUP and SIGINT, and the application
// told to quit, close the start-up form with unload mode 2 also while a modal box is open, and then the
// program ends at once with status 0; the handler that the box held never goes on. Each case runs in a
// child process of this program (the --session-end part of QtTestMain), which notes what its close
// handler sees in a file.
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace fennelpad::qt::test {
namespace {

struct Ending {
    int status;
    std::string noted;
};

// Starts the child, waits until it says it is ready, sends the signal (none for 0) and waits for its end.
Ending endSession(const char* what, int signal) {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("noted"));
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--session-end"), file, QString::fromLatin1(what)});
    if (signal != 0) {
        if (!child.waitForReadyRead(15000) || child.readLine() != "ready\n") {
            child.kill();
            child.waitForFinished();
            return {-1, "never ready"};
        }
        ::kill(static_cast<pid_t>(child.processId()), signal);
    }
    if (!child.waitForFinished(15000)) {
        child.kill();
        child.waitForFinished();
        return {-3, "did not end"};
    }
    QFile noted(file);
    noted.open(QIODevice::ReadOnly);
    return {child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -4, noted.readAll().toStdString()};
}

TEST(QtSessionEnd, ASignalEndsTheProgramAsTheSessionEndingWhateverIsOpen) {
    struct Case {
        const char* what;
        int signal;
        std::string noted;
    };
    const std::string ended = "QueryUnload(2)\nUnload\n";
    const std::string afterQuestion = "QueryUnload(0)\nQueryUnload(2)\nUnload\n";
    const std::vector<Case> cases = {
        {"message-box", SIGTERM, ended},
        {"message-box", SIGHUP, ended},
        {"message-box", SIGINT, ended},
        {"file-dialog", SIGTERM, ended},
        {"file-dialog", SIGHUP, ended},
        {"close-question", SIGTERM, afterQuestion},
        {"close-question", SIGINT, afterQuestion},
        {"idle", SIGHUP, ended},
    };
    for (const auto& c : cases) {
        const Ending ending = endSession(c.what, c.signal);
        EXPECT_EQ(ending.status, 0) << c.what << ", signal " << c.signal << ": " << ending.noted;
        EXPECT_EQ(ending.noted, c.noted) << c.what << ", signal " << c.signal;
    }
}

TEST(QtSessionEnd, ACancelledSessionEndLeavesTheProgramRunning) {
    const Ending ending = endSession("cancel", SIGTERM);
    // It went on, until it ended its own loop; the end of the loop asks once more.
    EXPECT_EQ(ending.status, 4);
    EXPECT_EQ(ending.noted, "QueryUnload(2)\nrunning\nQueryUnload(2)\nafter the loop\n");
}

TEST(QtSessionEnd, TheApplicationToldToQuitEndsAsTheSessionEnding) {
    const Ending ending = endSession("quit", 0);
    EXPECT_EQ(ending.status, 0);
    EXPECT_EQ(ending.noted, "QueryUnload(2)\nUnload\n") << "ended at once, not after the loop";
}

TEST(QtSessionEnd, AProgramStartedToIgnoreHangupsOrInterruptsGoesOnIgnoringThem) {
    struct Case {
        int ignored;
        std::string said;
    };
    const std::vector<Case> cases = {
        {0, "TERM caught\nHUP caught\nINT caught\n"},
        {SIGHUP, "TERM caught\nHUP ignored\nINT caught\n"},  // nohup
        {SIGINT, "TERM caught\nHUP caught\nINT ignored\n"},  // a background job without job control
        {SIGTERM, "TERM caught\nHUP caught\nINT caught\n"},  // the session's own end is never ignored
    };
    for (const auto& c : cases) {
        QProcess child;
        const int ignored = c.ignored;
        child.setChildProcessModifier([ignored] {
            if (ignored != 0) std::signal(ignored, SIG_IGN);
        });
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--signal-dispositions")});
        ASSERT_TRUE(child.waitForFinished(15000));
        EXPECT_EQ(child.exitCode(), 0);
        EXPECT_EQ(child.readAllStandardOutput().toStdString(), c.said) << "ignoring " << c.ignored;
    }
}

}  // namespace
}  // namespace fennelpad::qt::test
