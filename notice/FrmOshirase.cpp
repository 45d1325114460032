#include "notice/FrmOshirase.h"

#include "base/CentreOnScreen.h"

#include <utility>

#ifndef FENNELPAD_HOME_PAGE
#error "FENNELPAD_HOME_PAGE is set by the build"
#endif

namespace fennelpad {

using namespace platform;
using namespace oshirase;

const std::u16string kHomePage = u"" FENNELPAD_HOME_PAGE;

namespace {
const std::u16string kWebFailed = u"Webページを開けませんでした";
constexpr float kBannerLeft = 240, kBannerTop = 360;
constexpr float kBannerShift = 50;  // left and down while the pointer is on it
}  // namespace

FrmOshirase::FrmOshirase(const Services& port, MainWindowShown mainWindowShown, NoticeState& noticeState)
    : port_(port), mainWindowShown_(std::move(mainWindowShown)), noticeState_(noticeState) {}

void FrmOshirase::show() {
    if (!loaded()) {
        Visited = 0;
        form_ = port_.platform.createForm(frmOshiraseDesign(), *this);
        Form_Load();
    }
    CentreOnScreen(port_.platform, form());
    form().show();
}

void FrmOshirase::close() {
    if (loaded()) form_->close(vbFormCode);
}

void FrmOshirase::Form_Load() { mainWindowShown_(false); }

void FrmOshirase::Form_Unload() { mainWindowShown_(true); }

// The close box, the system menu and Alt+F4 leave it open; its buttons and shutdown close it.
void FrmOshirase::Form_QueryUnload(bool& cancel, platform::UnloadMode unloadMode) {
    if (unloadMode == vbFormControlMenu) cancel = true;
}

void FrmOshirase::Form_MouseMove(int, int, float, float) { bannerHome(); }

void FrmOshirase::bannerHome() {
    ctl(Image1).setLeft(kBannerLeft);
    ctl(Image1).setTop(kBannerTop);
    ctl(Label3).setCaption(u"");
}

void FrmOshirase::Command1_Click() { form().close(vbFormCode); }

void FrmOshirase::Command2_Click() {
    noticeState_ = NoticeState::AgainNext;
    form().close(vbFormCode);
}

// Only a failure of the call itself is reported; a browser that does not come up counts as a visit.
void FrmOshirase::Image1_Click() {
    try {
        port_.platform.shellExecute(form().hWnd(), u"open", kHomePage, SW_SHOWNORMAL);
        Visited = 1;
        ctl(Image1).setLeft(kBannerLeft);
        ctl(Image1).setTop(kBannerTop);
    } catch (...) {
        port_.msgBox(kWebFailed, vbWarning);
    }
}

void FrmOshirase::Image1_MouseMove() {
    ctl(Image1).setLeft(kBannerLeft - kBannerShift);
    ctl(Image1).setTop(kBannerTop + kBannerShift);
    ctl(Label3).setCaption(kCheer);
}

void FrmOshirase::Command1_MouseMove() {
    if (Visited == 0) ctl(Label3).setCaption(kPlead);
}

void FrmOshirase::Click(int control) {
    switch (control) {
        case oshirase::Command1: Command1_Click(); break;
        case oshirase::Command2: Command2_Click(); break;
        case Image1: Image1_Click(); break;
        default: break;
    }
}

void FrmOshirase::MouseMove(int control, int, int, float, float) {
    switch (control) {
        case Frame1:
        case Label2: bannerHome(); break;
        case Image1: Image1_MouseMove(); break;
        case oshirase::Command1: Command1_MouseMove(); break;
        default: break;  // Label1, Label3, Label4 and Command2 change nothing
    }
}

}  // namespace fennelpad
