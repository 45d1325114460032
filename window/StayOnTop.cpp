#include "window/StayOnTop.h"

#include "app/App.h"
#include "window/ZOrder.h"

namespace fennelpad {

using namespace platform;

namespace {
const std::u16string kTipWhenNormal = u"このフォームを常に手前に表示するようにできます";
const std::u16string kTipWhenOnTop = u"このフォームを常に手前に表示しないようにできます";
}  // namespace

void ToggleStayOnTop(App& app) {
    Control& command7 = app.frmMain.ctl(Command7);
    std::int32_t insertAfter = HWND_NOTOPMOST;
    if (command7.caption() == kStayOnTopCaption) {
        command7.setCaption(kReleaseTopCaption);
        app.state.StayOnTop = 1;
        insertAfter = HWND_TOPMOST;
    } else {
        command7.setCaption(kStayOnTopCaption);
        app.state.StayOnTop = 0;
    }
    SetZOrder(app.platform, app.frmMain.form(), insertAfter);
}

void UpdateStayOnTopTip(App& app) {
    Control& command7 = app.frmMain.ctl(Command7);
    command7.setToolTip(command7.caption() == kStayOnTopCaption ? kTipWhenNormal : kTipWhenOnTop);
}

}  // namespace fennelpad
