#include "window/StayOnTop.h"

#include "window/ZOrder.h"

namespace fennelpad {

using namespace platform;

namespace {
const std::u16string kTipWhenNormal = u"このフォームを常に手前に表示するようにできます";
const std::u16string kTipWhenOnTop = u"このフォームを常に手前に表示しないようにできます";
}  // namespace

void ToggleStayOnTop(Platform& platform, Form& frmMain, CommandButton& command7, StayOnTop& stayOnTop) {
    InsertAfter insertAfter = HWND_NOTOPMOST;
    if (command7.caption() == kStayOnTopCaption) {
        command7.setCaption(kReleaseTopCaption);
        stayOnTop = StayOnTop::On;
        insertAfter = HWND_TOPMOST;
    } else {
        command7.setCaption(kStayOnTopCaption);
        stayOnTop = StayOnTop::Off;
    }
    SetZOrder(platform, frmMain, insertAfter);
}

void UpdateStayOnTopTip(CommandButton& command7) {
    command7.setToolTip(command7.caption() == kStayOnTopCaption ? kTipWhenNormal : kTipWhenOnTop);
}

}  // namespace fennelpad
