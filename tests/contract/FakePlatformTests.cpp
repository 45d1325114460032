// The fake platform's scripting, on which the core's tests rely: answers and failures come as scripted,
// events and ticks run only inside yields, the user's actions raise what a real window raises, and the
// call log keeps the order of everything.
#include "platform/fake/FakePlatform.h"
#include "platform/fake/TempFolder.h"
#include "platform/utf8/Utf8.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fennelpad::fake {
namespace {

using namespace platform;

enum : int { kText, kButton, kTimer, kFrame, kInFrame };
constexpr int kMenu = 0;

FormDesign testDesign(const char* name = "frmTest", bool startup = false) {
    FormDesign f;
    f.name = name;
    f.clientWidth = 6000;
    f.clientHeight = 4500;
    f.startupForm = startup;
    ControlDesign text;
    text.kind = ControlKind::TextBox;
    text.name = "Text1";
    ControlDesign button;
    button.name = "Command1";
    ControlDesign timer;
    timer.kind = ControlKind::Timer;
    timer.name = "Timer1";
    timer.enabled = false;
    timer.interval = 1000;
    ControlDesign frame;
    frame.kind = ControlKind::Frame;
    frame.name = "Frame1";
    ControlDesign inFrame;
    inFrame.name = "Command2";
    inFrame.container = kFrame;
    f.controls = {text, button, timer, frame, inFrame};
    f.menus = {MenuDesign{
        "mnuMenu", u"", {{"mnuCut", u"切り取り(&T)"}, {"mnuCopy", u"コピー(&C)"}, {"mnuAll", u"全て選択(&A)"}}}};
    return f;
}

class Events : public FormEvents {
public:
    std::vector<std::string> calls;
    std::function<void()> onResize;
    std::function<void(int)> onChange;
    std::function<void(int)> onClick;
    std::function<void(int)> onTimer;
    std::function<void(int&)> onKeyDown;
    std::function<void(bool&, UnloadMode)> onQueryUnload;

    int count(const std::string& call) const {
        int n = 0;
        for (const auto& c : calls) n += c == call;
        return n;
    }
    void Form_QueryUnload(bool& cancel, UnloadMode mode) override {
        calls.push_back("QueryUnload(" + std::to_string(mode) + ")");
        if (onQueryUnload) onQueryUnload(cancel, mode);
    }
    void Form_Unload() override { calls.push_back("Unload"); }
    void Form_Resize() override {
        calls.push_back("Resize");
        if (onResize) onResize();
    }
    void Form_TrayIcon(MouseMessage message) override {
        calls.push_back("Form_TrayIcon(" + std::to_string(static_cast<int>(message)) + ")");
    }
    void Form_MouseMove(int button, int shift, float x, float y) override {
        calls.push_back("Form_MouseMove(" + std::to_string(button) + "," + std::to_string(shift) + "," + number(x) +
                        "," + number(y) + ")");
    }
    void Click(int control) override {
        calls.push_back("Click(" + std::to_string(control) + ")");
        if (onClick) onClick(control);
    }
    void Change(int control) override {
        calls.push_back("Change(" + std::to_string(control) + ")");
        if (onChange) onChange(control);
    }
    void KeyDown(int control, int& keyCode, int shift) override {
        calls.push_back("KeyDown(" + std::to_string(control) + "," + std::to_string(keyCode) + "," +
                        std::to_string(shift) + ")");
        if (onKeyDown) onKeyDown(keyCode);
    }
    void MouseUp(int control, int button, int shift, float x, float y) override {
        calls.push_back("MouseUp(" + std::to_string(control) + "," + std::to_string(button) + "," +
                        std::to_string(shift) + "," + number(x) + "," + number(y) + ")");
    }
    void Timer(int control) override {
        calls.push_back("Timer(" + std::to_string(control) + ")");
        if (onTimer) onTimer(control);
    }
    void MenuClick(int menu, int item) override {
        calls.push_back("MenuClick(" + std::to_string(menu) + "," + std::to_string(item) + ")");
    }
};

class Fake : public ::testing::Test {
protected:
    void SetUp() override {
        owned_ = fake_.createForm(testDesign(), events_);
        form_ = &FakePlatform::of(*owned_);
        form_->show();
    }

    FakeForm& form() { return *form_; }
    FakeControl& text() { return form_->control(kText); }
    FakeControl& timer() { return form_->control(kTimer); }

    FakePlatform fake_;
    Events events_;
    std::unique_ptr<Form> owned_;
    FakeForm* form_ = nullptr;
};

// --- Message boxes and dialogs ---

TEST_F(Fake, MessageBoxesTakeScriptedAnswersThenTheDefaultOfTheirStyle) {
    fake_.msgBoxes().answer(vbNo);
    struct Case {
        MsgBoxStyle style;
        MsgBoxAnswer answer;
    };
    for (const Case c :
         {Case{vbQuestion, vbNo}, Case{vbQuestion, vbCancel}, Case{vbWarning, vbOK}, Case{vbInformation, vbOK}})
        EXPECT_EQ(fake_.msgBox(u"本文", c.style, u"fennelpad", BoxLayer::OverProgram), c.answer) << c.style;
    fake_.msgBoxes().setDefaultAnswer(vbQuestion, vbYes);
    EXPECT_EQ(fake_.msgBox(u"?", vbQuestion, u"fennelpad", BoxLayer::AboveAll), vbYes);

    const auto& calls = fake_.msgBoxes().calls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].prompt, u"本文");
    EXPECT_EQ(calls[0].style, vbQuestion);
    EXPECT_EQ(calls[0].title, u"fennelpad");
    EXPECT_EQ(fake_.log().lines()[calls[2].logIndex], "msgBox(48, \"本文\")");
    EXPECT_EQ(calls[2].layer, BoxLayer::OverProgram);
    EXPECT_EQ(calls[4].layer, BoxLayer::AboveAll);
    EXPECT_EQ(fake_.log().lines()[calls[4].logIndex], "msgBox(35 above all, \"?\")");
}

TEST_F(Fake, WhileAMessageBoxIsOpenTheScriptRunsAndTimersCanTick) {
    timer().setEnabled(true);
    fake_.msgBoxes().answer(vbYes, [&] {
        fake_.advance(1000);
        fake_.runIdle();
    });
    std::vector<std::string> seen;
    fake_.msgBoxes().whileOpen([&](const MsgBoxCall& call) { seen.push_back(std::to_string(call.style)); });
    EXPECT_EQ(fake_.msgBox(u"保存しますか", vbQuestion, u"fennelpad", BoxLayer::OverProgram), vbYes);
    EXPECT_EQ(events_.count("Timer(2)"), 1) << "the tick ran before the box returned";
    EXPECT_EQ(seen, std::vector<std::string>{"35"});
}

TEST_F(Fake, FileDialogsCancelByDefaultAndRecordEachRequest) {
    const FileDialogRequest request{OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST, u"テキスト|*.txt", u"/tmp/前回.txt"};
    fake_.fileDialogs().choose(u"/tmp/memo.txt");
    fake_.fileDialogs().failToShow();
    EXPECT_EQ(fake_.showSave(request), u"/tmp/memo.txt");
    EXPECT_THROW(fake_.showOpen(request), Failure);
    EXPECT_EQ(fake_.showOpen(request), std::nullopt);
    const auto& calls = fake_.fileDialogs().calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_TRUE(calls[0].save);
    EXPECT_EQ(calls[0].request.flags, 2050);
    EXPECT_EQ(calls[0].request.filter, u"テキスト|*.txt");
    EXPECT_EQ(calls[0].request.fileName, u"/tmp/前回.txt");
    EXPECT_TRUE(calls[1].failed);
    EXPECT_FALSE(calls[2].save);
}

// --- Clipboard ---

TEST_F(Fake, ClipboardHoldsTextNonTextOrNothingAndFailsAsScripted) {
    EXPECT_EQ(fake_.clipboardText(), u"");
    fake_.clipboardSetText(u"コピー");
    EXPECT_EQ(fake_.clipboardText(), u"コピー");
    fake_.clipboard().holdNonText();
    EXPECT_EQ(fake_.clipboardText(), u"") << "a picture reads as no text";

    fake_.clipboard().holdText(u"前");
    fake_.clipboard().failNext(ClipboardOp::Read);
    EXPECT_THROW(fake_.clipboardText(), Failure);
    EXPECT_EQ(fake_.clipboardText(), u"前") << "only the next read failed";

    fake_.clipboard().failEvery(ClipboardOp::Set);
    EXPECT_THROW(fake_.clipboardSetText(u"x"), Failure);
    EXPECT_THROW(fake_.clipboardSetText(u"y"), Failure);
    EXPECT_EQ(fake_.clipboard().content(), u"前") << "a failed set changes nothing";
    fake_.clipboard().failNext(ClipboardOp::Clear);
    EXPECT_THROW(fake_.clipboardClear(), Failure);
    fake_.clipboard().stopFailures();
    fake_.clipboardClear();
    EXPECT_FALSE(fake_.clipboard().holdsText());
    EXPECT_EQ(fake_.clipboard().count(ClipboardOp::Set), 3);
}

// --- The Windows calls ---

TrayIconRequest requestFor(std::uint32_t hWnd) { return {hWnd, 1, kNifMessage, 0x200, 0, {}}; }

TEST_F(Fake, TrayCallsAnswerFromTheQueueAndTheIconCanBePressed) {
    const TrayIconRequest record = requestFor(form().hWnd());
    fake_.shell().trayResults().push(5);
    fake_.shell().trayResults().pushFailure("no shell");
    EXPECT_EQ(fake_.shellNotifyIcon(NIM_ADD, record), 5);
    EXPECT_THROW(fake_.shellNotifyIcon(NIM_ADD, record), Failure);
    EXPECT_FALSE(fake_.shell().trayIconShown());
    EXPECT_FALSE(fake_.userPressesTrayIcon()) << "no icon yet";
    EXPECT_EQ(fake_.shellNotifyIcon(NIM_ADD, record), 1) << "the default";
    EXPECT_TRUE(fake_.shell().trayIconShown());

    form().setVisible(false);  // the icon is pressed while the window is hidden
    EXPECT_TRUE(fake_.userPressesTrayIcon());
    EXPECT_EQ(events_.calls.back(), "Form_TrayIcon(513)");

    fake_.shell().setDefaultTrayResult(0);
    EXPECT_EQ(fake_.shellNotifyIcon(NIM_DELETE, record), 0);
    EXPECT_TRUE(fake_.shell().trayIconShown()) << "a delete that answered 0 removed nothing";
    ASSERT_EQ(fake_.shell().trayCalls().size(), 4u);
    EXPECT_EQ(fake_.shell().trayCalls()[0].request.window, form().hWnd());
    EXPECT_TRUE(fake_.shell().trayCalls()[1].failed);
    EXPECT_EQ(fake_.log().startingWith("shellNotifyIcon").size(), 4u);
}

TEST_F(Fake, ShellExecuteAndSetWindowPosAreRecordedAndCanFailToBeMade) {
    EXPECT_GT(fake_.shellExecute(form().hWnd(), u"Explore", u"/tmp/HozonData", SW_RESTORE), 32);
    fake_.shell().shellExecuteResults().failAlways("cannot call");
    EXPECT_THROW(fake_.shellExecute(0, u"open", u"http://example.invalid/", SW_SHOWNORMAL), Failure);
    EXPECT_THROW(fake_.shellExecute(0, u"open", u"x", SW_SHOWNORMAL), Failure);
    ASSERT_EQ(fake_.shell().shellExecuteCalls().size(), 3u);
    const auto& explore = fake_.shell().shellExecuteCalls()[0];
    EXPECT_EQ(explore.verb, u"Explore");
    EXPECT_EQ(explore.file, u"/tmp/HozonData");
    EXPECT_EQ(explore.showCommand, SW_RESTORE);

    fake_.setWindowPos(form().hWnd(), HWND_TOPMOST, 1, 2, 3, 4);
    EXPECT_TRUE(form().topmost());
    fake_.shell().setWindowPosResults().pushFailure("cannot call");
    EXPECT_THROW(fake_.setWindowPos(form().hWnd(), HWND_NOTOPMOST, 1, 2, 3, 4), Failure);
    EXPECT_TRUE(form().topmost()) << "the failed call changed nothing";
    const auto& pos = fake_.shell().setWindowPosCalls()[0];
    EXPECT_EQ(std::vector<int>({pos.insertAfter, pos.x, pos.y, pos.cx, pos.cy}), std::vector<int>({-1, 1, 2, 3, 4}));
}

// --- Yields, time and timers ---

TEST_F(Fake, EventsRunOnlyInsideYieldsInTheOrderPosted) {
    std::vector<std::string> ran;
    fake_.post([&] {
        ran.push_back("first");
        fake_.post([&] { ran.push_back("posted during the yield"); });
    });
    fake_.post([&] { ran.push_back("second"); });
    fake_.atYield(3, [&] { ran.push_back("at 3"); });
    fake_.doEvents();
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
    fake_.doEvents();
    fake_.doEvents();
    fake_.doEvents();
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "posted during the yield", "at 3"}));
    EXPECT_EQ(fake_.yields(), 4);
    EXPECT_EQ(fake_.log().startingWith("doEvents").size(), 4u);
}

TEST_F(Fake, ATimerTicksOncePerIntervalOfFakeTimeInsideYieldsOnly) {
    timer().setEnabled(true);
    fake_.advance(999);
    fake_.doEvents();
    EXPECT_EQ(events_.count("Timer(2)"), 0);
    fake_.advance(1);
    EXPECT_EQ(events_.count("Timer(2)"), 0) << "time alone runs nothing";
    fake_.doEvents();
    EXPECT_EQ(events_.count("Timer(2)"), 1);
    fake_.advance(5000);
    fake_.doEvents();
    EXPECT_EQ(events_.count("Timer(2)"), 2) << "missed intervals coalesce into one tick";
    fake_.idleFor(5000);
    EXPECT_EQ(events_.count("Timer(2)"), 7) << "an idle loop ticks every interval";
    timer().setEnabled(false);
    fake_.idleFor(5000);
    EXPECT_EQ(events_.count("Timer(2)"), 7);
}

TEST_F(Fake, ARetryLoopOfManyYieldsRunsOnFakeTime) {
    // A loop that yields until its timer has counted past 180 seconds, without real time passing.
    fake_.loop().setTimePerYield(1000);
    int seconds = 0;
    events_.onTimer = [&](int) { ++seconds; };
    timer().setEnabled(true);
    int yields = 0;
    while (seconds <= 180 && yields < 1000) {
        fake_.doEvents();
        ++yields;
    }
    EXPECT_EQ(seconds, 181);
    EXPECT_EQ(yields, 181);
}

TEST_F(Fake, FailuresEscapingToolkitCalledHandlersAreRecordedAndSetterEventsPropagate) {
    events_.onClick = [](int) { throw Failure("from Click"); };
    fake_.post([] { throw std::runtime_error("from a posted event"); });
    EXPECT_NO_THROW(fake_.doEvents());
    EXPECT_TRUE(form().userClicks(kButton));
    EXPECT_EQ(fake_.loop().escaped(), (std::vector<std::string>{"from a posted event", "from Click"}));

    events_.onChange = [](int) { throw Failure("from Change"); };
    EXPECT_THROW(text().setText(u"x"), Failure) << "the core's own setter gets its handler's failure";
}

TEST_F(Fake, NothingRunsAfterTheProgramEnded) {
    timer().setEnabled(true);
    bool ran = false;
    fake_.post([&] { ran = true; });
    fake_.endProgram();
    fake_.advance(5000);
    fake_.doEvents();
    EXPECT_FALSE(ran);
    EXPECT_EQ(events_.count("Timer(2)"), 0);
    EXPECT_FALSE(form().userClicks(kButton));
    EXPECT_TRUE(fake_.programEnded());
    EXPECT_EQ(fake_.endProgramCalls(), 1);
}

// --- Forms ---

TEST_F(Fake, OuterSizeIsClientPlusFrameInWholePixels) {
    EXPECT_FLOAT_EQ(form().width(), 6120);
    EXPECT_FLOAT_EQ(form().height(), 4920);
    form().setWidth(7000);  // 466.67 pixels
    EXPECT_FLOAT_EQ(form().width(), 7005);
    EXPECT_FLOAT_EQ(form().scaleWidth(), 6885);
    form().move(100, 200);
    EXPECT_FLOAT_EQ(form().left(), 105);
    EXPECT_FLOAT_EQ(form().top(), 195);
    EXPECT_FLOAT_EQ(form().width(), 7005) << "move keeps the size";
    EXPECT_EQ(events_.count("Resize"), 1);
}

TEST_F(Fake, ARefusedSizeThrowsAndChangesNothing) {
    form().refuseHeight([](float twips) { return twips < 1000; });
    const float height = form().height();
    EXPECT_THROW(form().setHeight(500), Failure);
    EXPECT_FLOAT_EQ(form().height(), height);
    EXPECT_EQ(events_.count("Resize"), 0);
    form().setHeight(3000);
    EXPECT_FLOAT_EQ(form().height(), 3000);
    EXPECT_NE(fake_.log().find("frmTest.setHeight(500) -> Failure"), CallLog::npos);
}

TEST_F(Fake, UnloadingTheStartUpFormEndsTheProgram) {
    Events events;
    auto main = fake_.createForm(testDesign("frmMain", true), events);
    EXPECT_FALSE(fake_.programEnded());
    form().close();
    EXPECT_FALSE(fake_.programEnded()) << "another form";
    EXPECT_EQ(fake_.form("frmMain").hWnd(), main->hWnd());
    main->close();
    EXPECT_TRUE(fake_.programEnded());
    EXPECT_EQ(events.calls, (std::vector<std::string>{"QueryUnload(1)", "Unload"}));
    main->textBox(kText).setText(u"late");
    EXPECT_EQ(FakePlatform::of(*main).callsWhileUnloaded(), 1);
    EXPECT_EQ(events.count("Change(0)"), 0) << "an unloaded form raises nothing";
}

TEST_F(Fake, SessionEndClosesEveryFormWithModeTwoUntilOneCancels) {
    Events other;
    auto second = fake_.createForm(testDesign("frmOther"), other);
    other.onQueryUnload = [](bool& cancel, int) { cancel = true; };
    EXPECT_FALSE(fake_.endSession());
    EXPECT_EQ(events_.calls, (std::vector<std::string>{"QueryUnload(2)", "Unload"}));
    EXPECT_EQ(other.calls, std::vector<std::string>{"QueryUnload(2)"});
    EXPECT_TRUE(second->loaded());
}

// --- The user ---

TEST_F(Fake, TypingSendsKeyDownForEachKeyAndASwallowedKeyInsertsNothing) {
    events_.onKeyDown = [](int& key) {
        if (key == 'B') key = 0;
    };
    EXPECT_TRUE(form().userTypes(kText, u"abA\r\nメ"));
    EXPECT_EQ(text().text(), u"aA\r\nメ");
    EXPECT_EQ(events_.calls,
              (std::vector<std::string>{"KeyDown(0,65,0)", "Change(0)", "KeyDown(0,66,0)", "KeyDown(0,65,1)",
                                        "Change(0)", "KeyDown(0,13,0)", "Change(0)", "KeyDown(0,229,0)", "Change(0)"}));
}

TEST_F(Fake, TheTextBoxCutsCopiesAndPastesUnlessTheKeyIsSwallowed) {
    text().setText(u"一\r\n二");
    struct Case {
        const char* name;
        int key, shift;
        bool swallow;
        std::u16string text, clipboard;
        std::size_t selStart;
    };
    const std::vector<Case> cases = {
        {"Ctrl+V", 'V', vbCtrlMask, false, u"貼\r\n二", u"貼", 1},
        {"Ctrl+V swallowed", 'V', vbCtrlMask, true, u"一\r\n二", u"貼", 0},
        {"Shift+Insert", 45, vbShiftMask, false, u"貼\r\n二", u"貼", 1},
        {"Ctrl+C", 'C', vbCtrlMask, false, u"一\r\n二", u"一", 0},
        {"Ctrl+X", 'X', vbCtrlMask, false, u"\r\n二", u"一", 0},
        {"Delete", 46, 0, false, u"\r\n二", u"貼", 0},
        {"Backspace", 8, 0, false, u"\r\n二", u"貼", 0},
    };
    for (const auto& c : cases) {
        text().setText(u"一\r\n二");
        text().setSelStart(0);
        text().setSelLength(1);
        fake_.clipboard().holdText(u"貼");
        events_.onKeyDown = [&](int& key) {
            if (c.swallow) key = 0;
        };
        EXPECT_TRUE(form().userPressesKey(kText, c.key, c.shift)) << c.name;
        EXPECT_EQ(text().text(), c.text) << c.name;
        EXPECT_EQ(fake_.clipboard().content(), c.clipboard) << c.name;
        EXPECT_EQ(text().selStart(), c.selStart) << c.name;
    }
    events_.onKeyDown = {};
    text().setText(u"一\r\n二");
    text().setSelStart(3);
    form().userPressesKey(kText, 8, 0);
    EXPECT_EQ(text().text(), u"一二") << "Backspace after a line break removes CR and LF together";
}

TEST_F(Fake, TheUserCannotReachDisabledHiddenOrMinimisedControls) {
    struct Case {
        const char* name;
        std::function<void(FakeForm&)> arrange;
        int control;
    };
    const std::vector<Case> cases = {
        {"disabled button", [](FakeForm& f) { f.control(kButton).setEnabled(false); }, kButton},
        {"button in a disabled frame", [](FakeForm& f) { f.control(kFrame).setEnabled(false); }, kInFrame},
        {"hidden form", [](FakeForm& f) { f.setVisible(false); }, kButton},
        {"minimised form", [](FakeForm& f) { f.setWindowState(vbMinimized); }, kButton},
    };
    for (const auto& c : cases) {
        Events events;
        auto owned = fake_.createForm(testDesign("frmCase"), events);
        FakeForm& f = FakePlatform::of(*owned);
        f.show();
        EXPECT_TRUE(f.userClicks(c.control)) << c.name;
        c.arrange(f);
        events.calls.clear();
        EXPECT_FALSE(f.userClicks(c.control)) << c.name;
        EXPECT_FALSE(f.userPressesKey(c.control, 32)) << c.name;
        EXPECT_TRUE(events.calls.empty()) << c.name;
    }
}

TEST_F(Fake, UserWindowActionsRaiseOneEventEach) {
    EXPECT_TRUE(form().userResizesClient(7200, 5400));
    EXPECT_FLOAT_EQ(form().scaleWidth(), 7200);
    EXPECT_FLOAT_EQ(form().width(), 7320);
    EXPECT_TRUE(form().userMinimises());
    EXPECT_EQ(form().windowState(), vbMinimized);
    EXPECT_FALSE(form().userResizes(1000, 1000)) << "a minimised window has no border to drag";
    EXPECT_TRUE(form().userRestores());
    EXPECT_TRUE(form().userReleasesMouse(kText, vbRightButton, 0, 30, 45));
    EXPECT_TRUE(form().userMovesMouseOnForm(0, 0, 15, 30));
    EXPECT_EQ(events_.calls, (std::vector<std::string>{"Resize", "Resize", "Resize", "MouseUp(0,2,0,30,45)",
                                                       "Form_MouseMove(0,0,15,30)"}));
    EXPECT_FALSE(form().userMaximises()) << "the design has no maximise button";
    EXPECT_TRUE(form().userCloses());
    EXPECT_EQ(events_.calls.back(), "Unload");
    EXPECT_EQ(events_.calls[events_.calls.size() - 2], "QueryUnload(0)");
}

TEST_F(Fake, APopupRecordsItsItemsStateAndRunsTheChosenItemInsideTheCall) {
    form().setMenuItemEnabled(kMenu, 0, false);
    form().choosePopupItem(2);
    form().choosePopupItem(0);  // disabled: the user cannot choose it
    form().popupMenu(kMenu);
    EXPECT_EQ(events_.calls, std::vector<std::string>{"MenuClick(0,2)"});
    form().popupMenu(kMenu);
    form().popupMenu(kMenu);  // nothing scripted: dismissed
    EXPECT_EQ(events_.calls.size(), 1u);
    const auto& popups = form().popups();
    ASSERT_EQ(popups.size(), 3u);
    EXPECT_EQ(popups[0].enabled, (std::vector<bool>{false, true, true}));
    EXPECT_TRUE(popups[0].clicked);
    EXPECT_EQ(popups[1].chosen, 0);
    EXPECT_FALSE(popups[1].clicked);
    EXPECT_EQ(popups[2].chosen, std::nullopt);
}

// --- File system, clock, call log ---

class FakeFiles : public Fake {
protected:
    void SetUp() override {
        Fake::SetUp();
        folder_ = freshTempFolder("fakefs").string();
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::u16string path(const char* name) { return utf8::fromUtf8((std::filesystem::path(folder_) / name).string()); }

    std::filesystem::path folder_;
};

TEST_F(FakeFiles, CallsReachTheDiskUnlessAFailureIsInjectedForThem) {
    FakeFileSystem& fs = fake_.fileSystem();
    fs.failNext(FsOp::ReplaceFile, [](const std::u16string& p) { return p.ends_with(u"b.txt"); });
    fs.replaceFile(path("a.txt"), "abc");
    EXPECT_THROW(fs.replaceFile(path("b.txt"), "abc"), Failure);
    EXPECT_EQ(fs.entryKind(path("b.txt")), EntryKind::None) << "nothing was written";
    fs.replaceFile(path("b.txt"), "abc");
    EXPECT_EQ(fs.readAll(path("b.txt")), "abc") << "the rule was used up";

    fs.failEvery(FsOp::EntryKind);
    EXPECT_THROW(fs.entryKind(path("a.txt")), Failure);
    EXPECT_THROW(fs.entryKind(path("a.txt")), Failure);
    fs.stopFailures();
    EXPECT_EQ(fs.entryKind(path("a.txt")), EntryKind::File);
    EXPECT_EQ(fs.fileLength(path("a.txt")), 3u);
    EXPECT_THROW(fs.readAll(path("missing.txt")), Failure) << "the disk's own failure";
    EXPECT_TRUE(fs.calls().back().failed);
    EXPECT_EQ(fs.count(FsOp::ReplaceFile), 3);
    EXPECT_EQ(fs.calls()[1].bytes, "abc");
}

TEST_F(Fake, TheClockGivesScriptedReadingsAndRepeatsTheLast) {
    fake_.pushTime({2024, 3, 5, 7, 8, 9});
    fake_.pushTime({2024, 3, 5, 7, 8, 10});
    EXPECT_EQ(fake_.now().second, 9);
    EXPECT_EQ(fake_.now().second, 10);
    EXPECT_EQ(fake_.now().second, 10);
    EXPECT_EQ(fake_.nowReadings(), 3);
}

TEST_F(Fake, TheCallLogKeepsTheOrderOfCallsAndEvents) {
    fake_.log().clear();
    fake_.setAppPath(u"/opt/fennelpad");
    EXPECT_EQ(fake_.appPath(), u"/opt/fennelpad");
    fake_.msgBox(u"注意", vbWarning, u"fennelpad", BoxLayer::OverProgram);
    text().setText(u"a\r\nb");
    fake_.doEvents();
    fake_.shellNotifyIcon(NIM_DELETE, TrayIconRequest{});
    fake_.failAppPath();
    EXPECT_THROW(fake_.appPath(), Failure);
    EXPECT_EQ(fake_.log().lines(),
              (std::vector<std::string>{"appPath", "msgBox(48, \"注意\")", "frmTest.Text1.setText(\"a\\r\\nb\")",
                                        "event frmTest.Change(Text1)", "doEvents", "shellNotifyIcon(2)",
                                        "appPath -> Failure"}));
}

}  // namespace
}  // namespace fennelpad::fake
