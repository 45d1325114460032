#include "platform/win32/Win32CommandButton.h"

#include "platform/win32/ShownCaption.h"
#include "platform/win32/Wide.h"
#include "platform/win32/Win32Form.h"

#include <commctrl.h>
#include <uxtheme.h>
#include <vssym32.h>

namespace fennelpad::win32 {

Win32CommandButton::Win32CommandButton(Win32Form& form, int index, const platform::ControlDesign& design)
    : Win32Control(form, index, design), DesignedCommandButton(design) {}

void Win32CommandButton::createWindow(HWND parent) {
    window_ = createChild(0, L"BUTTON", caption(), shownStyle() | tabStopStyle() | BS_OWNERDRAW, parent);
}

// A disabled window cannot keep the keyboard: the system leaves it with no control at all, and every key
// then reaches the form as a system key. It goes on to the next control in tab order instead.
void Win32CommandButton::applyEnabled() {
    const bool on = enabled();
    if (window_ && !on && GetFocus() == window_) {
        const HWND next = GetNextDlgTabItem(form_.window(), window_, FALSE);
        if (next && next != window_) SetFocus(next);
    }
    if (window_) EnableWindow(window_, on ? TRUE : FALSE);
}

void Win32CommandButton::applyCaption() {
    if (window_) SetWindowTextW(window_, wide(caption()).c_str());
}

void Win32CommandButton::applyToolTip() { putToolTip(toolTip()); }

void Win32CommandButton::command(WORD code) {
    if (code == BN_CLICKED) form_.deliver([&](platform::FormEvents& events) { events.Click(index_); });
}

HBRUSH Win32CommandButton::colours(HDC dc) { return designColours(dc); }

bool Win32CommandButton::drawItem(const DRAWITEMSTRUCT& item) {
    HDC dc = item.hDC;
    RECT frame = item.rcItem;
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    const bool disabled = (item.itemState & ODS_DISABLED) != 0;
    RECT face = frame;
    if (HTHEME theme = OpenThemeData(item.hwndItem, L"BUTTON")) {
        const int state = disabled ? PBS_DISABLED : pressed ? PBS_PRESSED : PBS_NORMAL;
        if (IsThemeBackgroundPartiallyTransparent(theme, BP_PUSHBUTTON, state))
            DrawThemeParentBackground(item.hwndItem, dc, &frame);
        DrawThemeBackground(theme, dc, BP_PUSHBUTTON, state, &frame, nullptr);
        GetThemeBackgroundContentRect(theme, dc, BP_PUSHBUTTON, state, &frame, &face);
        CloseThemeData(theme);
    } else {
        DrawFrameControl(dc, &frame, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
        InflateRect(&face, -2, -2);
    }
    FillRect(dc, &face, backBrush());

    const ShownCaption shown = shownCaption(caption());
    const bool cues = !(item.itemState & ODS_NOACCEL);
    const std::wstring text = drawnText(shown, 0, shown.text.size(), cues);
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(item.hwndItem, WM_GETFONT, 0, 0));
    HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, disabled ? GetSysColor(COLOR_GRAYTEXT) : RGB(0, 0, 0));
    RECT area = face;
    if (pressed) OffsetRect(&area, 1, 1);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | (cues ? 0 : DT_NOPREFIX));
    if (previous) SelectObject(dc, previous);
    if ((item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT)) {
        RECT focus = face;
        InflateRect(&focus, -1, -1);
        DrawFocusRect(dc, &focus);
    }
    return true;
}

// Space presses a button only by itself: with Ctrl (the usual switch of an input method), Alt or Shift it
// does nothing. A press that Space began ends without a click when Space is let go with one of them down.
bool Win32CommandButton::modifiedSpace(HWND window, UINT message, WPARAM wParam) {
    if (message == WM_CHAR ? wParam != L' ' : wParam != VK_SPACE) return false;
    const bool modified = shiftState() != 0;
    if (message == WM_KEYDOWN && !modified) spacePressed_ = true;
    if (message == WM_KEYUP) {
        // Losing the capture ends the button's press without a click.
        if (modified && spacePressed_ && GetCapture() == window) ReleaseCapture();
        spacePressed_ = false;
    }
    return modified;
}

std::optional<LRESULT> Win32CommandButton::handleOwn(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_KEYDOWN:
        case WM_KEYUP:
            if (modifiedSpace(window, message, wParam)) return 0;
            return std::nullopt;
        case WM_CHAR:
            if (modifiedSpace(window, message, wParam)) return 0;
            // A character typed on a button (whose access key needs Alt) is text: the memo takes the
            // keyboard and the character.
            if (wParam > L' ' && wParam != 0x7F)
                if (HWND memo = form_.typingTarget()) {
                    SetFocus(memo);
                    return SendMessageW(memo, WM_CHAR, wParam, lParam);
                }
            return std::nullopt;
        case WM_LBUTTONDBLCLK:
            // An owner-drawn button takes the second press of a double click as a double click, not as a
            // press; a push button is pressed twice, and so is this one.
            return DefSubclassProc(window, WM_LBUTTONDOWN, wParam, lParam);
        default: return std::nullopt;
    }
}

}  // namespace fennelpad::win32
