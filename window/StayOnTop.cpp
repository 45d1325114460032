#include "window/StayOnTop.h"

#include "app/App.h"
#include "platform/Geometry.h"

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
    Form& form = app.frmMain.form();
    const float tx = app.platform.twipsPerPixelX();
    const float ty = app.platform.twipsPerPixelY();
    app.platform.setWindowPos(form.hWnd(), insertAfter, twipsToPixels(form.left(), tx),
                              twipsToPixels(form.top(), ty), twipsToPixels(form.width(), tx),
                              twipsToPixels(form.height(), ty), 0);
}

void UpdateStayOnTopTip(App& app) {
    Control& command7 = app.frmMain.ctl(Command7);
    command7.setToolTip(command7.caption() == kStayOnTopCaption ? kTipWhenNormal : kTipWhenOnTop);
}

}  // namespace fennelpad
