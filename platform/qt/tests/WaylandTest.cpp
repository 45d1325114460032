// The adapter under a native Wayland compositor: this test program starts its own headless weston and
// runs the toolkit's Wayland platform on it. Wayland tells a program nothing of its window being
// minimised; what the compositor's minimise does to the window must still reach the core as it does on X11.
#include "PrivateDesktop.h"
#include "TestSupport.h"

#include "platform/qt/Application.h"
#include "platform/qt/QtForm.h"
#include "platform/qt/QtPlatform.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace fennelpad::qt::test {
namespace {

using namespace platform;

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
    // No session bus: no tray.
    fennelpad::qt::test::PrivateDesktop desktop("wayland");
    if (!desktop.startWeston()) {
        std::fprintf(stderr, "qt_wayland_tests: weston did not start\n");
        return 1;
    }
    desktop.useInThisProcess();
    fennelpad::qt::Application application(argc, argv);
    return RUN_ALL_TESTS();
}
