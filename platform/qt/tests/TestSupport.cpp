#include "TestSupport.h"

namespace fennelpad::qt::test {

using platform::ControlDesign;
using platform::ControlKind;

namespace {

ControlDesign control(ControlKind kind, const char* name, float left, float top, float width, float height) {
    ControlDesign c;
    c.kind = kind;
    c.name = name;
    c.left = left;
    c.top = top;
    c.width = width;
    c.height = height;
    return c;
}

}  // namespace

QObject& watchers() {
    static QObject* parent = new QObject(QCoreApplication::instance());
    return *parent;
}

void cancelWatchers() {
    for (QTimer* watcher : watchers().findChildren<QTimer*>(Qt::FindDirectChildrenOnly)) delete watcher;
}

platform::FormDesign testDesign() {
    platform::FormDesign f;
    f.name = "frmTest";
    f.caption = u"試験";
    f.clientWidth = 7500;
    f.clientHeight = 6000;
    f.font = platform::FontDesign{u"FixedSys", 13.5f, 128};

    ControlDesign text = control(ControlKind::TextBox, "Text1", 120, 120, 7200, 2400);
    text.tabIndex = 2;
    ControlDesign button = control(ControlKind::CommandButton, "Command1", 120, 2640, 1500, 495);
    button.caption = u"終了(&E)";
    button.toolTip = u"閉じます";
    button.tabIndex = 0;
    button.hasFont = true;
    button.font = platform::FontDesign{u"ＭＳ ゴシック", 9.0f, 128};
    ControlDesign second = control(ControlKind::CommandButton, "Command2", 1800, 2640, 1500, 495);
    second.caption = u"保存(&H)";
    second.tabIndex = 1;
    ControlDesign frame = control(ControlKind::Frame, "Frame1", 120, 3240, 7200, 2600);
    frame.caption = u"ホームページ";
    ControlDesign label = control(ControlKind::Label, "Label1", 4200, 360, 2800, 1500);
    label.caption = u"わーい(ｐ＿・ｑ)";
    label.transparent = true;
    label.container = 5;
    ControlDesign image = control(ControlKind::Image, "Image1", 240, 360, 3750, 2160);
    image.picture = "no-such-banner.gif";
    image.container = 5;
    ControlDesign timer = control(ControlKind::Timer, "Timer1", 0, 0, 0, 0);
    timer.enabled = false;
    timer.visible = false;
    timer.interval = 10;

    // Container controls may come after what they hold.
    f.controls = {text, button, second, label, image, frame, timer};
    f.menus = {
        platform::MenuDesign{"mnuMenu",
                             u"メニュー",
                             {{"mnuCut", u"切り取り(&S)"}, {"mnuCopy", u"コピー(&T)"}, {"mnuAll", u"すべて選択(&W)"}}}};
    return f;
}

}  // namespace fennelpad::qt::test
