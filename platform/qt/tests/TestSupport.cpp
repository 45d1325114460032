#include "TestSupport.h"

namespace fennelpad::qt::test {

using platform::ControlDesign;
using platform::ControlKind;

namespace {}  // namespace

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

    ControlDesign text{
        .kind = ControlKind::TextBox, .name = "Text1", .left = 120, .top = 120, .width = 7200, .height = 2400};
    text.tabIndex = 2;
    ControlDesign button{
        .kind = ControlKind::CommandButton, .name = "Command1", .left = 120, .top = 2640, .width = 1500, .height = 495};
    button.caption = u"終了(&E)";
    button.toolTip = u"閉じます";
    button.tabIndex = 0;
    button.hasFont = true;
    button.font = platform::FontDesign{u"ＭＳ ゴシック", 9.0f, 128};
    ControlDesign second{.kind = ControlKind::CommandButton,
                         .name = "Command2",
                         .left = 1800,
                         .top = 2640,
                         .width = 1500,
                         .height = 495};
    second.caption = u"保存(&H)";
    second.tabIndex = 1;
    ControlDesign frame{
        .kind = ControlKind::Frame, .name = "Frame1", .left = 120, .top = 3240, .width = 7200, .height = 2600};
    frame.caption = u"ホームページ";
    ControlDesign label{
        .kind = ControlKind::Label, .name = "Label1", .left = 4200, .top = 360, .width = 2800, .height = 1500};
    label.caption = u"わーい(ｐ＿・ｑ)";
    label.transparent = true;
    label.container = 5;
    ControlDesign image{
        .kind = ControlKind::Image, .name = "Image1", .left = 240, .top = 360, .width = 3750, .height = 2160};
    image.picture = "no-such-banner.gif";
    image.container = 5;
    ControlDesign timer{.kind = ControlKind::Timer, .name = "Timer1"};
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
