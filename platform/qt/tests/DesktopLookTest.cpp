// What the program looks like on a real X desktop (started by DesktopMain): the tray icon drawn at the
// tray's own size, and the X selection's middle-click paste into the text box.
#include "TestSupport.h"

#include "platform/qt/QtForm.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/TextMapping.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace fennelpad::qt::test {
namespace {

using namespace platform;

const QList<int> kTraySizes = {16, 22, 24, 32, 44, 48, 64, 96};

// Premultiplied, as a pixmap holds its pixels, so that a picture and its pixmap compare exactly.
QImage committedIcon(int size) {
    const QString path = QStringLiteral(FENNELPAD_RESOURCES_DIR "/fennelpad-%1.png").arg(size);
    return QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

TrayIconRequest iconRequest(std::uint32_t hWnd, std::uint32_t hIcon) {
    return TrayIconRequest{hWnd, 1, kNifMessage | kNifIcon | kNifTip, 0x200, hIcon, "f"};
}

class DesktopLookTest : public ::testing::Test {
protected:
    void SetUp() override {
        form_.reset(static_cast<QtForm*>(platform_.createForm(testDesign(), events_).release()));
        form_->show();
        ASSERT_TRUE(settle([&] { return form_->window()->isActiveWindow(); })) << "the window is active";
        events_.calls.clear();
    }
    void TearDown() override { cancelWatchers(); }

    // Runs the event loop until `done` holds or a few seconds have passed.
    bool settle(const std::function<bool()>& done) {
        for (int i = 0; i < 500; ++i) {
            if (done()) return true;
            platform_.doEvents();
            QTest::qSleep(10);
        }
        return done();
    }

    QtPlatform platform_;
    Recorder events_;
    std::unique_ptr<QtForm> form_;
};

TEST_F(DesktopLookTest, TheTrayIconHoldsTheIconAtEveryTraySizeAndTwiceEach) {
    const TrayIconRequest record = iconRequest(form_->hWnd(), form_->iconHandle());
    ASSERT_EQ(platform_.shellNotifyIcon(NIM_ADD, record), 1);
    QSystemTrayIcon* tray = platform_.trayIcon(form_->hWnd(), 1);
    ASSERT_NE(tray, nullptr);
    const QIcon icon = tray->icon();
    QList<int> sizes;
    for (const QSize& size : icon.availableSizes()) {
        EXPECT_EQ(size.width(), size.height());
        sizes << size.width();
    }
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, kTraySizes);
    for (const int size : kTraySizes) {
        SCOPED_TRACE(size);
        const QImage committed = committedIcon(size);
        ASSERT_EQ(committed.size(), QSize(size, size));
        const QPixmap pixmap = icon.pixmap(QSize(size, size), 1.0);
        EXPECT_EQ(pixmap.size(), QSize(size, size));
        EXPECT_EQ(pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), committed);
    }
    // The window keeps its 16-colour icon of two sizes.
    QList<QSize> windowSizes = form_->window()->windowIcon().availableSizes();
    std::sort(windowSizes.begin(), windowSizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
    EXPECT_EQ(windowSizes, (QList<QSize>{QSize(16, 16), QSize(32, 32)}));
    EXPECT_EQ(platform_.shellNotifyIcon(NIM_DELETE, record), 1);
}

// The panel shows the picture of its own size pixel for pixel: nothing scaled from another size.
TEST_F(DesktopLookTest, TheTrayShowsThePictureOfItsSizeUnscaled) {
    const TrayIconRequest record = iconRequest(form_->hWnd(), form_->iconHandle());
    ASSERT_EQ(platform_.shellNotifyIcon(NIM_ADD, record), 1);
    QSystemTrayIcon* tray = platform_.trayIcon(form_->hWnd(), 1);
    ASSERT_NE(tray, nullptr);
    ASSERT_TRUE(settle([&] { return tray->geometry().isValid() && tray->geometry().topLeft() != QPoint(0, 0); }))
        << "embedded in the panel";
    const QRect place = tray->geometry();
    const int size = std::min(place.width(), place.height());
    ASSERT_TRUE(kTraySizes.contains(size)) << "the panel's icon size " << size << " has no picture";
    const QImage committed = committedIcon(size);
    const QPoint offset(place.x() + (place.width() - size) / 2, place.y() + (place.height() - size) / 2);

    // The icon is painted once the panel has shown it; every opaque pixel of the picture is on screen.
    int wrong = 0, opaque = 0;
    const bool painted = settle([&] {
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        wrong = opaque = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const QRgb want = committed.pixel(x, y);
                if (qAlpha(want) != 255) continue;
                ++opaque;
                if ((screen.pixel(offset + QPoint(x, y)) & 0xFFFFFF) != (want & 0xFFFFFF)) ++wrong;
            }
        }
        return wrong == 0;
    });
    EXPECT_TRUE(painted) << wrong << " of " << opaque << " opaque pixels differ at " << size << " px";
    EXPECT_GT(opaque, size * size / 3);
    EXPECT_EQ(platform_.shellNotifyIcon(NIM_DELETE, record), 1);
}

// Selecting text elsewhere and clicking the middle button pastes it, as X programs do; the core sees the
// change once.
TEST_F(DesktopLookTest, TheMiddleButtonPastesTheXSelection) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    ASSERT_TRUE(clipboard->supportsSelection());
    clipboard->setText(QStringLiteral("選択"), QClipboard::Selection);
    ASSERT_TRUE(settle([&] { return clipboard->text(QClipboard::Selection) == QStringLiteral("選択"); }));
    form_->textBox(kText).setText(u"ab");
    events_.calls.clear();
    auto* edit = static_cast<QPlainTextEdit*>(form_->qtControl(kText).widget());
    // On the first line, right of its end.
    const QPoint afterText(edit->viewport()->width() - 10, edit->cursorRect(edit->textCursor()).center().y());
    QTest::mouseClick(edit->viewport(), Qt::MiddleButton, Qt::NoModifier, afterText);
    EXPECT_TRUE(settle([&] { return form_->textBox(kText).text() == u"ab選択"; }))
        << "the text is " << toQString(form_->textBox(kText).text()).toStdString();
    EXPECT_EQ(events_.count("Change(0)"), 1);
}

}  // namespace
}  // namespace fennelpad::qt::test
