#include "app/FrmMainDesign.h"

#include "documents/RecoveryCopy.h"

namespace fennelpad {

namespace {

using platform::ControlDesign;
using platform::ControlKind;
using platform::FontDesign;
using platform::FormDesign;

const FontDesign kButtonFont{u"ＭＳ ゴシック", 9.0f, 128};

ControlDesign button(const char* name, const char16_t* caption, const char16_t* toolTip, float left, float width,
                     bool enabled, int tabIndex) {
    ControlDesign c;
    c.kind = ControlKind::CommandButton;
    c.name = name;
    c.caption = caption;
    c.toolTip = toolTip;
    c.left = left;
    c.top = 4920;
    c.width = width;
    c.height = 495;
    c.enabled = enabled;
    c.tabIndex = tabIndex;
    c.hasFont = true;
    c.font = kButtonFont;
    c.backColor = platform::kWhite;
    return c;
}

FormDesign makeDesign() {
    FormDesign f;
    f.name = "frmMain";
    f.caption = u"fennelpad";
    f.border = platform::BorderStyle::Sizable;
    f.minButton = true;
    f.maxButton = false;
    f.clientWidth = 10005;
    f.clientHeight = 5535;
    f.font = FontDesign{u"FixedSys", 13.5f, 128};
    f.hasIcon = true;
    f.startupForm = true;
    // The memo: keys typed as the window comes up are text, never a press of the first button.
    f.focusOnShow = Text1;

    ControlDesign text;
    text.kind = ControlKind::TextBox;
    text.name = "Text1";
    text.left = 120;
    text.top = 120;
    text.width = 9735;
    text.height = 4815;
    text.tabIndex = 7;

    ControlDesign timer;
    timer.kind = ControlKind::Timer;
    timer.name = "Timer1";
    timer.enabled = false;
    timer.visible = false;
    timer.interval = 1000;

    ControlDesign recoveryTimer = timer;
    recoveryTimer.name = "RecoveryTimer";
    recoveryTimer.interval = kRecoveryPauseMs;

    // In the order of the ids in window/FrmMainControls.h.
    f.controls = {
        text,
        button("Command7", u"常に手前(&T)", u"", 120, 1215, true, 6),
        button("Command6", u"フォルダを表示(&F)", u"HozonDataフォルダを開きます", 1320, 1815, true, 5),
        button("Command5", u"リセット(&R)", u"表示している文字をリセットします", 3120, 1335, false, 4),
        button("Command4", u"開く(&O)", u"テキストファイルを開きます", 4440, 1455, true, 3),
        button("Command3", u"保存(&H)", u"通常の保存です", 5880, 1455, false, 2),
        button("Command2", u"簡単保存(&K)", u"ボタン一つで簡単に保存します", 7320, 1335, false, 0),
        button("Command1", u"終了(&E)", u"アプリケーションを終了します", 8640, 1215, true, 1),
        timer,
        recoveryTimer,
    };
    return f;
}

}  // namespace

const platform::FormDesign& frmMainDesign() {
    static const FormDesign design = makeDesign();
    return design;
}

}  // namespace fennelpad
