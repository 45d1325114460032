// The platform services of the Qt adapter: message boxes, file dialogs, clipboard, the three Windows
// calls, the single-instance lock and the program's folder.
#include "TestSupport.h"
#include "UrlCatcher.h"

#include "platform/posix/NativePath.h"
#include "platform/qt/QtForm.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/TextMapping.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <memory>
#include <optional>

namespace fennelpad::qt::test {
namespace {

using namespace platform;

class QtPlatformTest : public ::testing::Test {
protected:
    void TearDown() override { cancelWatchers(); }

    QtPlatform platform_;
};

// --- The clock ---

// Right after a second has turned, the time the program names its files after is the new second (the
// kernel's coarse clock, which std::time reads, may still give the old one for a few milliseconds).
TEST_F(QtPlatformTest, TheTimeJustAfterASecondTurnsIsThatSecond) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        timespec start{};
        ASSERT_EQ(::clock_gettime(CLOCK_REALTIME, &start), 0);
        // Asleep until just before the next second, then watching it turn.
        const timespec nearlyNext{start.tv_sec, 999'000'000};
        if (start.tv_nsec < nearlyNext.tv_nsec) ::clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &nearlyNext, nullptr);
        timespec turned{};
        do {
            ASSERT_EQ(::clock_gettime(CLOCK_REALTIME, &turned), 0);
        } while (turned.tv_sec == start.tv_sec);
        const platform::LocalTime read = platform_.now();
        std::tm expected{};
        ASSERT_NE(::localtime_r(&turned.tv_sec, &expected), nullptr);
        EXPECT_EQ(read.second, std::min(expected.tm_sec, 59)) << "attempt " << attempt;
        EXPECT_EQ(read.minute, expected.tm_min) << "attempt " << attempt;
    }
}

// --- Message boxes ---

// The tray's retry asks for the host and adds the icon in a loop, waiting for events between its tries: a
// question that leaves an event behind would make every wait return at once, a spin of millions of tries.
TEST_F(QtPlatformTest, AskingForATrayHostLeavesNothingToRun) {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    ASSERT_NE(dispatcher, nullptr);
    for (int drained = 0; drained < 1000 && dispatcher->processEvents(QEventLoop::AllEvents); ++drained) {
    }
    for (int asked = 0; asked < 3; ++asked) {
        const bool present = platform_.trayHostPresent();
        EXPECT_FALSE(present) << "the offscreen platform has no notification area";
        EXPECT_FALSE(dispatcher->processEvents(QEventLoop::AllEvents)) << "question " << asked;
    }
}

TEST_F(QtPlatformTest, MessageBoxesHaveTheStyleIconButtonsAndAnswers) {
    struct Case {
        MsgBoxStyle style;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton press;  // NoButton: the box is closed
        MsgBoxAnswer answer;
    };
    const auto question = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    const std::vector<Case> cases = {
        {vbWarning, QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok, vbOK},
        {vbInformation, QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok, vbOK},
        {vbQuestion, QMessageBox::Question, question, QMessageBox::Yes, vbYes},
        {vbQuestion, QMessageBox::Question, question, QMessageBox::No, vbNo},
        {vbQuestion, QMessageBox::Question, question, QMessageBox::Cancel, vbCancel},
        {vbQuestion, QMessageBox::Question, question, QMessageBox::NoButton, vbCancel},
    };
    for (const auto& c : cases) {
        QString title, text;
        QMessageBox::Icon icon{};
        QMessageBox::StandardButtons buttons;
        whenShown<QMessageBox>([&](QMessageBox* box) {
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = box->standardButtons();
            if (c.press == QMessageBox::NoButton)
                box->close();
            else
                box->button(c.press)->click();
        });
        EXPECT_EQ(platform_.msgBox(u"保存しますか？", c.style, u"fennelpad", BoxLayer::OverProgram), c.answer)
            << c.style;
        EXPECT_EQ(title, QStringLiteral("fennelpad"));
        EXPECT_EQ(text, QStringLiteral("保存しますか？"));
        EXPECT_EQ(icon, c.icon);
        EXPECT_EQ(buttons, c.buttons);
    }
}

TEST_F(QtPlatformTest, StandardButtonsSpeakJapanese) {
    QStringList captions;
    whenShown<QMessageBox>([&](QMessageBox* box) {
        for (const auto button : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
            captions << box->button(button)->text();
        box->button(QMessageBox::Cancel)->click();
    });
    platform_.msgBox(u"?", vbQuestion, u"fennelpad", BoxLayer::OverProgram);
    EXPECT_EQ(captions,
              (QStringList{QStringLiteral("はい(&Y)"), QStringLiteral("いいえ(&N)"), QStringLiteral("キャンセル")}));
}

// A box above all stays above every window of every program; one over the program's windows does not.
TEST_F(QtPlatformTest, OnlyABoxAboveAllStaysOnTop) {
    for (const BoxLayer layer : {BoxLayer::OverProgram, BoxLayer::AboveAll}) {
        std::optional<bool> onTop;
        whenShown<QMessageBox>([&](QMessageBox* box) {
            onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            box->button(QMessageBox::Ok)->click();
        });
        EXPECT_EQ(platform_.msgBox(u"起動しています。", vbInformation, u"fennelpad", layer), vbOK);
        ASSERT_TRUE(onTop.has_value()) << "the box was shown";
        EXPECT_EQ(*onTop, layer == BoxLayer::AboveAll);
    }
}

TEST_F(QtPlatformTest, TimersTickWhileAMessageBoxIsOpen) {
    Recorder events;
    platform::FormDesign design = testDesign();
    auto form = platform_.createForm(design, events);
    form->timer(kTimer).setEnabled(true);
    whenShown<QMessageBox>(
        [&](QMessageBox* box) { QTimer::singleShot(100, box, [box] { box->button(QMessageBox::Ok)->click(); }); });
    platform_.msgBox(u"待つ", vbInformation, u"fennelpad", BoxLayer::OverProgram);
    EXPECT_GE(events.countPrefix("Timer"), 1);
}

// --- File dialogs ---

class FileDialogTest : public QtPlatformTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        existing_ = folder_.filePath(QStringLiteral("既存.txt"));
        std::ofstream(existing_.toStdString()) << "x";
    }
    // Types a name into Qt's own dialog and accepts it.
    static void choose(QFileDialog* dialog, const QString& name) {
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setText(name);
        QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
    }

    QTemporaryDir folder_;
    QString existing_;
};

TEST_F(FileDialogTest, OpenShowsTheFilterAndTheLastNameAndReturnsTheChoice) {
    QStringList filters;
    QStringList selected;
    bool native = true;
    whenShown<QFileDialog>([&](QFileDialog* dialog) {
        filters = dialog->nameFilters();
        selected = dialog->selectedFiles();
        native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
        choose(dialog, existing_);
    });
    const FileDialogRequest request{OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, u"テキストファイル|*.txt;*.log",
                                    fromQString(existing_)};
    const auto chosen = platform_.showOpen(request);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, fromQString(existing_));
    EXPECT_EQ(filters, QStringList{QStringLiteral("テキストファイル (*.txt *.log)")});
    EXPECT_EQ(selected, QStringList{existing_});
    EXPECT_FALSE(native) << "tests drive Qt's own dialog";
}

TEST_F(FileDialogTest, ADescriptionEndingInItsPatternIsShownOnce) {
    QStringList filters;
    whenShown<QFileDialog>([&](QFileDialog* dialog) {
        filters = dialog->nameFilters();
        dialog->reject();
    });
    platform_.showSave(FileDialogRequest{OFN_OVERWRITEPROMPT, u"テキストファイル(*.txt)|*.txt", u""});
    EXPECT_EQ(filters, QStringList{QStringLiteral("テキストファイル(*.txt)")});
}

TEST_F(FileDialogTest, CancellingGivesNothing) {
    whenShown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    EXPECT_EQ(platform_.showSave(FileDialogRequest{OFN_OVERWRITEPROMPT, u"テキスト|*.txt", u""}), std::nullopt);
}

TEST_F(FileDialogTest, SavingOverAFileAsksFirstWhenTheFlagSaysSo) {
    for (const bool prompt : {true, false}) {
        int asked = 0;
        whenShown<QFileDialog>([&](QFileDialog* dialog) {
            whenShown<QMessageBox>([&](QMessageBox* box) {
                ++asked;
                box->button(QMessageBox::Yes)->click();
            });
            choose(dialog, existing_);
            if (dialog->isVisible()) dialog->reject();
        });
        const auto chosen =
            platform_.showSave(FileDialogRequest{prompt ? OFN_OVERWRITEPROMPT : 0, u"テキスト|*.txt", u""});
        EXPECT_EQ(chosen, std::optional<std::u16string>(fromQString(existing_))) << prompt;
        EXPECT_EQ(asked, prompt ? 1 : 0);
        cancelWatchers();
    }
}

TEST_F(FileDialogTest, ANameInAFolderThatDoesNotExistIsRefusedWhenThePathMustExist) {
    const QString missing = folder_.filePath(QStringLiteral("無い/メモ.txt"));
    bool refused = false;
    whenShown<QFileDialog>([&](QFileDialog* dialog) {
        whenShown<QMessageBox>([&](QMessageBox* box) {
            refused = true;
            box->button(QMessageBox::Ok)->click();
        });
        choose(dialog, missing);
        EXPECT_TRUE(dialog->isVisible()) << "the dialog stays open";
        dialog->reject();
    });
    EXPECT_EQ(platform_.showSave(FileDialogRequest{OFN_PATHMUSTEXIST, u"テキスト|*.txt", u""}), std::nullopt);
    EXPECT_TRUE(refused);
}

// --- Clipboard ---

TEST_F(QtPlatformTest, TheClipboardHoldsTextWithCrLfForTheCoreAndLfForOthers) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("一\n二"));
    EXPECT_EQ(platform_.clipboardText(), u"一\r\n二");
    platform_.clipboardSetText(u"三\r\n四");
    EXPECT_EQ(clipboard->text(), QStringLiteral("三\n四"));

    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    clipboard->setImage(picture);
    EXPECT_EQ(platform_.clipboardText(), u"") << "a picture is not text";
    auto* html = new QMimeData;
    html->setHtml(QStringLiteral("<b>x</b>"));
    clipboard->setMimeData(html);
    EXPECT_EQ(platform_.clipboardText(), u"") << "only plain text counts";
}

// --- Tray, window position, shell ---

TrayIconRequest trayRequest(std::uint32_t hWnd, std::uint32_t hIcon) {
    return TrayIconRequest{hWnd, 1, kNifMessage | kNifIcon | kNifTip, 0x200, hIcon, "fennelpad"};
}

TEST_F(QtPlatformTest, WithoutANotificationAreaAddingAnIconFails) {
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "offscreen has no notification area";
    Recorder events;
    auto form = platform_.createForm(testDesign(), events);
    EXPECT_EQ(platform_.shellNotifyIcon(NIM_ADD, trayRequest(form->hWnd(), form->iconHandle())), 0);
    EXPECT_EQ(platform_.trayIcon(form->hWnd(), 1), nullptr);
    EXPECT_EQ(platform_.shellNotifyIcon(NIM_DELETE, trayRequest(form->hWnd(), form->iconHandle())), 0)
        << "nothing to delete";
}

TEST_F(QtPlatformTest, HandlesAreSmallStableAndNameOnlyLoadedForms) {
    Recorder events;
    auto first = platform_.createForm(testDesign(), events);
    auto second = platform_.createForm(testDesign(), events);
    EXPECT_NE(first->hWnd(), second->hWnd());
    EXPECT_NE(first->iconHandle(), 0u);
    EXPECT_NE(first->iconHandle(), first->hWnd());
    const std::uint32_t handle = first->hWnd();
    EXPECT_EQ(first->hWnd(), handle);
    EXPECT_EQ(platform_.form(handle), first.get());
    first->close(vbFormCode);
    EXPECT_EQ(first->hWnd(), handle) << "stable";
    EXPECT_EQ(platform_.form(handle), nullptr);
    EXPECT_EQ(platform_.setWindowPos(handle, HWND_TOPMOST, 0, 0, 10, 10), 0);
}

TEST_F(QtPlatformTest, StayOnTopIsSetOnTheNativeWindowWithoutRecreatingOrHidingIt) {
    Recorder events;
    auto form = platform_.createForm(testDesign(), events);
    auto& qtForm = static_cast<QtForm&>(*form);
    form->show();
    platform_.doEvents();
    const WId id = qtForm.window()->winId();
    events.calls.clear();

    const QMargins m = qtForm.frameMargins();
    const int outerWidth = 500 + m.left() + m.right();
    const int outerHeight = 400 + m.top() + m.bottom();
    EXPECT_EQ(platform_.setWindowPos(form->hWnd(), HWND_TOPMOST, 30, 40, outerWidth, outerHeight), 1);
    EXPECT_TRUE(qtForm.window()->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(qtForm.window()->winId(), id);
    EXPECT_TRUE(form->visible());
    EXPECT_EQ(qtForm.window()->pos(), QPoint(30, 40));
    EXPECT_EQ(events.count("Resize"), 0) << "the same size";

    EXPECT_EQ(platform_.setWindowPos(form->hWnd(), HWND_NOTOPMOST, 30, 40, outerWidth + 60, outerHeight), 1);
    EXPECT_FALSE(qtForm.window()->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(qtForm.window()->width(), 560);
    EXPECT_EQ(events.count("Resize"), 1) << "a new size";
    platform_.doEvents();
    EXPECT_EQ(events.count("Resize"), 1);
}

TEST_F(QtPlatformTest, AHiddenWindowOnlyGetsTheFlag) {
    Recorder events;
    auto form = platform_.createForm(testDesign(), events);
    auto& qtForm = static_cast<QtForm&>(*form);
    const QSize size = qtForm.window()->size();
    EXPECT_EQ(platform_.setWindowPos(form->hWnd(), HWND_TOPMOST, 0, 0, 1, 1), 1);
    ASSERT_NE(qtForm.window()->windowHandle(), nullptr);
    EXPECT_TRUE(qtForm.window()->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(form->visible());
    EXPECT_EQ(qtForm.window()->size(), size);
    EXPECT_TRUE(events.calls.empty());
}

TEST_F(QtPlatformTest, ShellExecuteHandsTheTargetToTheDesktopAsOneAddress) {
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    QTemporaryDir folder;
    const QString odd = folder.filePath(QStringLiteral("保存 $(echo x); `y` & z"));
    ASSERT_TRUE(QDir().mkpath(odd));

    EXPECT_EQ(platform_.shellExecute(0, u"Explore", fromQString(odd), SW_RESTORE), 42);
    EXPECT_EQ(platform_.shellExecute(0, u"open", u"https://example.org/メモ?a=1", SW_SHOWNORMAL), 42);
    EXPECT_EQ(platform_.shellExecute(0, u"print", fromQString(odd), SW_SHOWNORMAL), 2);
    // A folder unpacked from a Shift-JIS archive: its name is bytes that are not UTF-8.
    const std::string sjisFolder = QFile::encodeName(folder.path()).toStdString() + "/\x83\x81\x83\x82";
    ASSERT_EQ(::mkdir(sjisFolder.c_str(), 0700), 0);
    EXPECT_EQ(platform_.shellExecute(0, u"Explore", posix::fromNative(sjisFolder), SW_RESTORE), 42);
    ::rmdir(sjisFolder.c_str());
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));

    ASSERT_EQ(catcher.opened.size(), 3);
    EXPECT_EQ(catcher.opened[0], QUrl::fromLocalFile(odd));
    EXPECT_EQ(catcher.opened[0].toLocalFile(), odd);
    EXPECT_EQ(catcher.opened[1], QUrl(QStringLiteral("https://example.org/メモ?a=1")));
    EXPECT_EQ(catcher.opened[2].toEncoded(), "file://" + QByteArray::fromStdString(sjisFolder).toPercentEncoding("/"));
}

// --- Application ---

TEST_F(QtPlatformTest, TheBusyCursorNestsAndComesBack) {
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    platform_.setBusyCursor(true);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    platform_.setBusyCursor(true);
    platform_.setBusyCursor(false);
    ASSERT_NE(QApplication::overrideCursor(), nullptr) << "the outer piece of work still runs";
    platform_.setBusyCursor(false);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    platform_.setBusyCursor(false);  // one too many sets nothing back that is not there
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(QtEnd, EndingTheProgramRunsNothingMoreAndKeepsWhatWasWritten) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--end-program")});
    ASSERT_TRUE(child.waitForFinished(20000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    EXPECT_EQ(child.readAllStandardOutput(), QByteArray("before\n"));
}

TEST(QtProgram, WithoutADisplayTheProgramSaysSoAndEndsWithStatusOne) {
    struct Case {
        const char* name;
        std::vector<std::pair<QString, QString>> set;
    };
    const std::vector<Case> cases = {
        {"nothing set", {}},
        {"xcb asked for", {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")}}},
        {"a display that is not there", {{QStringLiteral("DISPLAY"), QStringLiteral(":9977")}}},
    };
    for (const auto& c : cases) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        for (const auto& [name, value] : c.set) environment.insert(name, value);
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(FENNELPAD_PROGRAM), {});
        ASSERT_TRUE(program.waitForFinished(20000)) << c.name;
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << c.name << ": no abort";
        EXPECT_EQ(program.exitCode(), 1) << c.name;
        const QString errors = QString::fromUtf8(program.readAllStandardError());
        EXPECT_TRUE(errors.contains(QStringLiteral("fennelpad: no display found (set DISPLAY)"))) << c.name;
        EXPECT_TRUE(errors.contains(QStringLiteral("ディスプレイが見つかりません"))) << c.name;
    }
}

TEST_F(QtPlatformTest, TheProgramsFolderHasNoTrailingSeparator) {
    const std::u16string folder = platform_.appPath();
    EXPECT_EQ(folder, fromQString(QCoreApplication::applicationDirPath()));
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.back(), u'/');
    EXPECT_TRUE(QFileInfo(toQString(folder)).isDir());
}

TEST_F(QtPlatformTest, ScreenFactsComeFromThePrimaryScreen) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const float perPixel = 1440.0f / static_cast<float>(screen->logicalDotsPerInchX());
    EXPECT_FLOAT_EQ(platform_.twipsPerPixelX(), perPixel);
    EXPECT_FLOAT_EQ(platform_.screenWidth(), static_cast<float>(screen->geometry().width()) * perPixel);
}

}  // namespace
}  // namespace fennelpad::qt::test
