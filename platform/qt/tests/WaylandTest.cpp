// The adapter under a native Wayland compositor: this test program starts its own headless weston and
// runs the toolkit's Wayland platform on it. Wayland tells a program nothing of its window being
// minimised; what the compositor's minimise does to the window must still reach the core as it does on X11.
#include "TestSupport.h"

#include "platform/qt/Application.h"
#include "platform/qt/QtForm.h"
#include "platform/qt/QtPlatform.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QWindow>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace fennelpad::qt::test {
namespace {

using namespace platform;

pid_t spawn(std::vector<std::string> arguments, const std::string& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? 0 : pid;
}

// Whether weston-info, a client of the compositor, finds the shell's interface there.
bool shellOffered(const std::string& log) {
    const std::string answer = log + ".info";
    const pid_t info = spawn({"sh", "-c", "weston-info > '" + answer + "' 2>&1"}, log);
    int status = 0;
    if (!info || ::waitpid(info, &status, 0) != info || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    std::ifstream in(answer);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.find("xdg_wm_base") != std::string::npos;
}

struct Compositor {
    pid_t weston = 0;
    std::string folder;

    ~Compositor() {
        if (weston) {
            ::kill(weston, SIGTERM);
            ::waitpid(weston, nullptr, 0);
        }
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }

    bool start() {
        std::string pattern = (std::filesystem::temp_directory_path() / "fennelpad-wayland-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) return false;
        folder = pattern;
        ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        ::unsetenv("DISPLAY");
        ::setenv("WAYLAND_DISPLAY", "wayland-fennelpad-test", 1);
        ::setenv("QT_QPA_PLATFORM", "wayland", 1);
        // No session bus: no tray.
        ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + folder + "/no-bus").c_str(), 1);
        const std::string config = folder + "/weston.ini";
        std::ofstream(config) << "[core]\nidle-time=0\n[shell]\npanel-position=none\nanimation=none\n"
                                 "close-animation=none\n[input-method]\npath=\n";
        const std::string log = folder + "/weston.log";
        weston = spawn({"weston", "--backend=headless-backend.so", "--socket=wayland-fennelpad-test",
                        "--config=" + config, "--width=1024", "--height=768", "--use-pixman"},
                       log);
        if (!weston) return false;
        QElapsedTimer waited;
        waited.start();
        // The compositor says nothing when it is ready; a client that finds the shell knows it is.
        while (waited.elapsed() < 20000) {
            if (::waitpid(weston, nullptr, WNOHANG) == weston) {
                weston = 0;
                return false;
            }
            if (shellOffered(log)) return true;
            ::usleep(50 * 1000);
        }
        return false;
    }
};

bool settle(QtPlatform& platform, const std::function<bool()>& done) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 20000) {
        if (done()) return true;
        platform.doEventsWaiting(20);
    }
    return done();
}

// Runs what the compositor has sent so far, and what that queued in turn.
void catchUp(QtPlatform& platform) {
    for (int i = 0; i < 5; ++i) platform.doEventsWaiting(10);
}

class WaylandTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QGuiApplication::platformName().startsWith(QStringLiteral("wayland")))
            << QGuiApplication::platformName().toStdString();
        form_ = platform_.createForm(testDesign(), events_);
        form_->show();
        ASSERT_TRUE(settle(platform_, [&] {
            return window()->windowHandle() && window()->windowHandle()->isExposed();
        })) << "on the screen";
        catchUp(platform_);
        events_.calls.clear();
    }
    void TearDown() override { cancelWatchers(); }

    QWidget* window() { return static_cast<QtForm&>(*form_).window(); }
    // What the minimise button of the title bar that the toolkit draws does: it asks the native window.
    void minimiseThroughTheTitleBar() { window()->windowHandle()->setWindowStates(Qt::WindowMinimized); }

    QtPlatform platform_;
    Recorder events_;
    std::unique_ptr<Form> form_;
};

TEST_F(WaylandTest, TheTitleBarsMinimiseReachesTheCoreAsOnX11) {
    minimiseThroughTheTitleBar();
    EXPECT_TRUE(settle(platform_, [&] { return events_.count("Resize") == 1; }));
    EXPECT_EQ(form_->windowState(), vbMinimized) << "read in the Resize it raised";
    catchUp(platform_);
    EXPECT_EQ(events_.count("Resize"), 1) << "once";
    EXPECT_EQ(form_->windowState(), vbMinimized) << "the compositor's report of the window as it was is no restore";

    // Into the tray and back, as the core does it: hidden, then shown and made normal.
    form_->setVisible(false);
    catchUp(platform_);
    EXPECT_EQ(form_->windowState(), vbMinimized) << "minimised while in the tray";
    events_.calls.clear();
    form_->setVisible(true);
    EXPECT_EQ(form_->windowState(), vbMinimized);
    form_->setWindowState(vbNormal);
    EXPECT_EQ(events_.count("Resize"), 1) << "the setter's own";
    EXPECT_TRUE(settle(platform_, [&] { return window()->windowHandle()->isExposed(); })) << "back on the screen";
    catchUp(platform_);
    EXPECT_EQ(form_->windowState(), vbNormal);
    EXPECT_TRUE(form_->visible());
    EXPECT_EQ(events_.count("Resize"), 1);

    // And the next minimise is heard too.
    minimiseThroughTheTitleBar();
    EXPECT_TRUE(settle(platform_, [&] { return events_.count("Resize") == 2; }));
    EXPECT_EQ(form_->windowState(), vbMinimized);
}

TEST_F(WaylandTest, TheCoresOwnMinimiseIsReportedOnceByItsSetter) {
    form_->setWindowState(vbMinimized);
    EXPECT_EQ(events_.count("Resize"), 1);
    catchUp(platform_);
    EXPECT_EQ(events_.count("Resize"), 1) << "the native window's way there is not the user's";
    form_->setWindowState(vbNormal);
    catchUp(platform_);
    EXPECT_EQ(events_.count("Resize"), 2);
    EXPECT_EQ(form_->windowState(), vbNormal);
}

TEST_F(WaylandTest, AWindowWithoutAMinimiseButtonIsNotTakenForMinimised) {
    FormDesign design = testDesign();
    design.border = BorderStyle::FixedSingle;
    design.minButton = false;
    Recorder events;
    auto notice = platform_.createForm(design, events);
    notice->show();
    QWidget* w = static_cast<QtForm&>(*notice).window();
    ASSERT_TRUE(settle(platform_, [&] { return w->windowHandle() && w->windowHandle()->isExposed(); }));
    catchUp(platform_);
    events.calls.clear();
    w->windowHandle()->setWindowStates(Qt::WindowMinimized);
    catchUp(platform_);
    EXPECT_EQ(events.count("Resize"), 0);
    EXPECT_EQ(notice->windowState(), vbNormal);
}

}  // namespace
}  // namespace fennelpad::qt::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    fennelpad::qt::test::Compositor compositor;
    if (!compositor.start()) {
        std::fprintf(stderr, "qt_wayland_tests: weston did not start\n");
        return 1;
    }
    fennelpad::qt::Application application(argc, argv);
    return RUN_ALL_TESTS();
}
