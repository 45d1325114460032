/*
 * Creates a frame's group box window, fills its background with the design's brush, and passes its
 * children's commands, owner-draw and colour requests to the form's window, whose answer it
 * returns to them.
 */
#include "platform/win32/Win32Frame.h"

#include "platform/win32/Win32Form.h"

namespace fennelpad::win32 {

void Win32Frame::createWindow(HWND parent) {
    // WS_EX_CONTROLPARENT lets IsDialogMessageW, which the platform's dispatch calls, step with
    // Tab into the controls inside the frame.
    window_ = createChild(WS_EX_CONTROLPARENT, L"BUTTON", design_.caption,
                          shownStyle() | BS_GROUPBOX | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, parent);
}

HBRUSH Win32Frame::colours(HDC dc) { return designColours(dc); }

std::optional<LRESULT> Win32Frame::handleOwn(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ERASEBKGND: {
            RECT client{};
            GetClientRect(window, &client);
            FillRect(reinterpret_cast<HDC>(wParam), &client, backBrush());
            return 1;
        }
        case WM_COMMAND:
        case WM_DRAWITEM:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLOREDIT:
            // What the controls inside a frame tell their parent is the form's business.
            return SendMessageW(form_.window(), message, wParam, lParam);
        default: return Win32PassiveControl::handleOwn(window, message, wParam, lParam);
    }
}

}  // namespace fennelpad::win32
