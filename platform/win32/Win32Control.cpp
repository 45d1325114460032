#include "platform/win32/Win32Control.h"

#include "platform/win32/Wide.h"
#include "platform/win32/Win32CommandButton.h"
#include "platform/win32/Win32Form.h"
#include "platform/win32/Win32Frame.h"
#include "platform/win32/Win32Image.h"
#include "platform/win32/Win32Label.h"
#include "platform/win32/Win32Platform.h"
#include "platform/win32/Win32TextBox.h"
#include "platform/win32/Win32Timer.h"

#include <commctrl.h>
#include <windowsx.h>

namespace fennelpad::win32 {

using platform::ControlKind;

namespace {

constexpr UINT_PTR kSubclassId = 1;
// What a child window can take: positions and sizes beyond it would overflow its rectangle.
constexpr int kLimit = 1 << 24;

int releasedButton(UINT message) {
    return message == WM_LBUTTONUP   ? platform::vbLeftButton
           : message == WM_RBUTTONUP ? platform::vbRightButton
                                     : platform::vbMiddleButton;
}

}  // namespace

int shiftState() {
    int shift = 0;
    if (GetKeyState(VK_SHIFT) < 0) shift |= platform::vbShiftMask;
    if (GetKeyState(VK_CONTROL) < 0) shift |= platform::vbCtrlMask;
    if (GetKeyState(VK_MENU) < 0) shift |= platform::vbAltMask;
    return shift;
}

int mouseButtons(WPARAM flags) {
    int buttons = 0;
    if (flags & MK_LBUTTON) buttons |= platform::vbLeftButton;
    if (flags & MK_RBUTTON) buttons |= platform::vbRightButton;
    if (flags & MK_MBUTTON) buttons |= platform::vbMiddleButton;
    return buttons;
}

std::unique_ptr<Win32Control> makeControl(Win32Form& form, int index, const platform::ControlDesign& design) {
    switch (design.kind) {
        case ControlKind::TextBox: return std::make_unique<Win32TextBox>(form, index, design);
        case ControlKind::CommandButton: return std::make_unique<Win32CommandButton>(form, index, design);
        case ControlKind::Label: return std::make_unique<Win32Label>(form, index, design);
        case ControlKind::Frame: return std::make_unique<Win32Frame>(form, index, design);
        case ControlKind::Image: return std::make_unique<Win32Image>(form, index, design);
        case ControlKind::Timer: return std::make_unique<Win32Timer>(form, index, design);
    }
    throw platform::Failure("the control " + design.name + " is of no kind the program knows");
}

Win32Control::Win32Control(Win32Form& form, int index, const platform::ControlDesign& design)
    : DesignedControl(index, design, form.twipsPerPixelX(), form.twipsPerPixelY(), kLimit), form_(form) {}

Win32Control::~Win32Control() {
    if (window_ && IsWindow(window_)) RemoveWindowSubclass(window_, subclassProc, kSubclassId);
}

void Win32Control::build(HWND parent) {
    backBrush_ = form_.platform().brush(design_.backColor);
    createWindow(parent);
    if (!window_) throw platform::Failure("cannot create the control " + design_.name);
    subclass();
    SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(form_.platform().font(fontDesign())), FALSE);
    // The controls are built with their form, before the core can change them: as their designs say.
    EnableWindow(window_, design_.enabled ? TRUE : FALSE);
    applyToolTip();
}

HWND Win32Control::createChild(DWORD exStyle, const wchar_t* className, const std::u16string& text, DWORD style,
                               HWND parent) const {
    return CreateWindowExW(exStyle, className, wide(text).c_str(), WS_CHILD | style, left_, top_, width_, height_,
                           parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstControlId + index_)),
                           GetModuleHandleW(nullptr), nullptr);
}

void Win32Control::subclass() {
    SetWindowSubclass(window_, subclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
}

void Win32Control::unsubclass(HWND window) { RemoveWindowSubclass(window, subclassProc, kSubclassId); }

const platform::FontDesign& Win32Control::fontDesign() const {
    return design_.hasFont ? design_.font : form_.design().font;
}

void Win32Control::dpiChanged(float twipsPerPixelX, float twipsPerPixelY, int dpi) {
    rescale(twipsPerPixelX, twipsPerPixelY);
    applyGeometry();
    if (window_) setFont(form_.platform().font(fontDesign(), dpi), true);
}

void Win32Control::setFont(HFONT font, bool redraw) {
    SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw ? TRUE : FALSE);
}

// A control that moves is drawn again whole at its new place: the system would copy its old pixels there,
// and a sibling laid out before it (the memo growing into the row of buttons) may have drawn over them.
void Win32Control::applyGeometry() {
    if (!window_) return;
    SetWindowPos(window_, nullptr, left_, top_, width_, height_, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
    if (form_.built()) fitToCaption();
}

void Win32Control::applyToolTip() { putToolTip(design_.toolTip); }

void Win32Control::putToolTip(const std::u16string& tip) {
    const HWND tips = form_.toolTips();
    if (!window_ || !tips) return;
    TOOLINFOW info{};
    info.cbSize = TTTOOLINFOW_V2_SIZE;
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = GetParent(window_);
    info.uId = reinterpret_cast<UINT_PTR>(window_);
    std::wstring text = wide(tip);
    info.lpszText = text.data();
    if (tip.empty()) {
        if (toolAdded_) SendMessageW(tips, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
        toolAdded_ = false;
    } else if (!toolAdded_) {
        toolAdded_ = SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)) != FALSE;
    } else {
        SendMessageW(tips, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
    }
}

HBRUSH Win32Control::designColours(HDC dc) const {
    const std::uint32_t rgb = design_.backColor;
    SetBkColor(dc, RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
    return backBrush_;
}

void Win32Control::mouseReleased(int button, WPARAM flags, LPARAM position) {
    const float x = static_cast<float>(GET_X_LPARAM(position)) * form_.twipsPerPixelX();
    const float y = static_cast<float>(GET_Y_LPARAM(position)) * form_.twipsPerPixelY();
    int shift = 0;
    if (flags & MK_SHIFT) shift |= platform::vbShiftMask;
    if (flags & MK_CONTROL) shift |= platform::vbCtrlMask;
    if (GetKeyState(VK_MENU) < 0) shift |= platform::vbAltMask;
    form_.deliver([&](platform::FormEvents& events) { events.MouseUp(index_, button, shift, x, y); });
}

LRESULT CALLBACK Win32Control::subclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                            DWORD_PTR self) {
    return reinterpret_cast<Win32Control*>(self)->handle(window, message, wParam, lParam);
}

std::optional<LRESULT> Win32Control::handleOwn(HWND, UINT, WPARAM, LPARAM) { return std::nullopt; }

LRESULT Win32Control::handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (const std::optional<LRESULT> own = handleOwn(window, message, wParam, lParam)) return *own;
    switch (message) {
        case WM_SETCURSOR:
            // The text box sets its own cursor without asking the form first.
            if (form_.keepWaitCursor(LOWORD(lParam))) return TRUE;
            break;
        case WM_MOUSEMOVE: {
            const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
            const float x = static_cast<float>(GET_X_LPARAM(lParam)) * form_.twipsPerPixelX();
            const float y = static_cast<float>(GET_Y_LPARAM(lParam)) * form_.twipsPerPixelY();
            int shift = 0;
            if (wParam & MK_SHIFT) shift |= platform::vbShiftMask;
            if (wParam & MK_CONTROL) shift |= platform::vbCtrlMask;
            if (GetKeyState(VK_MENU) < 0) shift |= platform::vbAltMask;
            form_.deliver(
                [&](platform::FormEvents& events) { events.MouseMove(index_, mouseButtons(wParam), shift, x, y); });
            return result;
        }
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP: {
            // The control finishes its own handling first: the selection is complete, a button has clicked.
            const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
            mouseReleased(releasedButton(message), wParam, lParam);
            return result;
        }
        case WM_NCDESTROY:
            unsubclass(window);
            window_ = nullptr;
            break;
        default: break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

// Labels, pictures and frames take the mouse themselves instead of passing it to their container.
std::optional<LRESULT> Win32PassiveControl::handleOwn(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCHITTEST: return HTCLIENT;
        case WM_LBUTTONDOWN:
            pressed_ = true;
            SetCapture(window);
            return 0;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP: {
            bool click = false;
            if (message == WM_LBUTTONUP) {
                RECT client{};
                GetClientRect(window, &client);
                const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
                click = pressed_ && PtInRect(&client, at);
                pressed_ = false;
                if (GetCapture() == window) ReleaseCapture();
            }
            mouseReleased(releasedButton(message), wParam, lParam);
            if (click) form_.deliver([&](platform::FormEvents& events) { events.Click(index_); });
            return 0;
        }
        default: return std::nullopt;
    }
}

}  // namespace fennelpad::win32
