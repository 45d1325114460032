#include "platform/win32/Win32Form.h"

#include "platform/CloseSequence.h"
#include "platform/ControlOfKind.h"
#include "platform/DesignOrder.h"
#include "platform/Geometry.h"
#include "platform/win32/TrayRecord.h"
#include "platform/win32/Wide.h"
#include "platform/win32/Win32Platform.h"
#include "platform/win32/Win32TextBox.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <stdexcept>

namespace fennelpad::win32 {

using platform::pixelsToTwips;
using platform::twipsToPixels;

namespace {

const wchar_t kFormClass[] = L"FennelpadForm";
constexpr int kLimit = 1 << 24;

LRESULT CALLBACK formProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* form = reinterpret_cast<Win32Form*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (form && message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        form->windowDestroyed(window);
    }
    if (!form || form->window() != window) return DefWindowProcW(window, message, wParam, lParam);
    return form->handleMessage(message, wParam, lParam);
}

// A width or height the core counts in the pixels of the program's screen, in the window's own pixels;
// the size the window has, handed back, stays as it is.
int ownExtent(int screenPixels, int ownPixelsNow, float screenTpp, float ownTpp) {
    if (screenTpp == ownTpp) return screenPixels;
    if (screenPixels == twipsToPixels(pixelsToTwips(ownPixelsNow, ownTpp), screenTpp)) return ownPixelsNow;
    return std::clamp(twipsToPixels(pixelsToTwips(screenPixels, screenTpp), ownTpp), 0, kLimit);
}

void registerFormClass() {
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = formProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        wc.lpszClassName = kFormClass;
        return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    if (!registered) throw platform::Failure("cannot register the window class");
}

}  // namespace

Win32Form::Win32Form(Win32Platform& platform, const platform::FormDesign& design, platform::FormEvents& events)
    : platform_(platform),
      design_(design),
      events_(events),
      tppX_(platform.twipsPerPixelX()),
      tppY_(platform.twipsPerPixelY()) {
    registerFormClass();
    RECT frame{0, 0, std::clamp(twipsToPixels(design_.clientWidth, tppX_), 0, kLimit),
               std::clamp(twipsToPixels(design_.clientHeight, tppY_), 0, kLimit)};
    AdjustWindowRectEx(&frame, style(), FALSE, exStyle());
    window_ =
        CreateWindowExW(exStyle(), kFormClass, wide(design_.caption).c_str(), style(), 0, 0, frame.right - frame.left,
                        frame.bottom - frame.top, nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (!window_) throw platform::Failure("cannot create the window " + design_.name);
    handle_ = platform_.addForm(*this, window_);
    if (design_.hasIcon) {
        SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(platform_.largeIcon()));
        SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(platform_.smallIcon()));
    }
    SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(platform_.font(design_.font)), FALSE);
    // The tips' window is owned by no window: an owned topmost window keeps its owner from becoming
    // topmost under Wine, which puts the owner just below it instead. It goes with the form's window.
    toolTips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    buildControls();
    buildMenus();
    echo_.seen(current());
}

Win32Form::~Win32Form() {
    platform_.removeForm(handle_);
    for (auto& control : controls_) control->stop();
    for (Menu& menu : menus_)
        if (menu.menu) DestroyMenu(menu.menu);
    if (window_) {
        platform_.cancelDestroy(window_);
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        const HWND window = window_;
        // The tips first, which let go of the controls; the controls' subclass procedures refer to them, they
        // go next, then the window.
        if (toolTips_ && IsWindow(toolTips_)) DestroyWindow(toolTips_);
        toolTips_ = nullptr;
        for (auto& control : controls_)
            if (HWND child = control->window(); child && IsWindow(child)) DestroyWindow(child);
        DestroyWindow(window);
    }
    controls_.clear();
}

DWORD Win32Form::style() const {
    DWORD style = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    if (design_.minButton) style |= WS_MINIMIZEBOX;
    if (design_.border == platform::BorderStyle::Sizable) {
        style |= WS_THICKFRAME;
        if (design_.maxButton) style |= WS_MAXIMIZEBOX;
    }
    return style;
}

DWORD Win32Form::exStyle() const { return WS_EX_CONTROLPARENT; }

void Win32Form::buildControls() {
    controls_.reserve(design_.controls.size());
    for (std::size_t i = 0; i < design_.controls.size(); ++i)
        controls_.push_back(makeControl(*this, static_cast<int>(i), design_.controls[i]));
    for (const platform::BuildStep& step : platform::buildOrder(design_)) {
        HWND frame = step.container == platform::kNoContainer ? nullptr : win32Control(step.container).window();
        win32Control(step.control).build(frame ? frame : window_);
    }

    // The tab order is the windows' order among their siblings.
    HWND after = HWND_TOP;
    for (const int index : platform::tabOrder(design_)) {
        HWND child = win32Control(index).window();
        if (!child) continue;
        SetWindowPos(child, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        after = child;
    }
    built_ = true;
    for (auto& control : controls_) control->fitToCaption();
}

void Win32Form::buildMenus() {
    for (const platform::MenuDesign& design : design_.menus) {
        Menu menu;
        menu.menu = CreatePopupMenu();
        // The access key works while the menu is open; no item has a shortcut.
        for (std::size_t i = 0; i < design.items.size(); ++i)
            AppendMenuW(menu.menu, MF_STRING, static_cast<UINT_PTR>(i + 1), wide(design.items[i].caption).c_str());
        menu.items = design.items.size();
        menus_.push_back(menu);
    }
}

void Win32Form::windowDestroyed(HWND window) {
    if (window != window_) return;
    window_ = nullptr;
    if (toolTips_ && IsWindow(toolTips_)) DestroyWindow(toolTips_);
    toolTips_ = nullptr;
}

Win32Control* Win32Form::controlOf(HWND child) {
    if (!child) return nullptr;
    for (auto& control : controls_)
        if (control->window() == child) return control.get();
    return nullptr;
}

HWND Win32Form::focusedChild() const {
    if (!window_) return nullptr;
    const HWND focus = GetActiveWindow() == window_ ? GetFocus() : lastFocus_;
    return focus && IsChild(window_, focus) ? focus : nullptr;
}

namespace {
bool takesFocus(HWND child) {
    return child && (GetWindowLongPtrW(child, GWL_STYLE) & WS_VISIBLE) && IsWindowEnabled(child);
}
}  // namespace

HWND Win32Form::focusable(HWND child) const {
    if (!window_ || !child || !IsChild(window_, child)) return nullptr;
    if (takesFocus(child)) return child;
    const HWND next = GetNextDlgTabItem(window_, child, FALSE);
    return next != child && takesFocus(next) ? next : nullptr;
}

HWND Win32Form::typingTarget() const {
    const int index = design_.focusOnShow;
    if (!loaded_ || index < 0 || static_cast<std::size_t>(index) >= controls_.size()) return nullptr;
    const auto* memo = dynamic_cast<const Win32TextBox*>(controls_[static_cast<std::size_t>(index)].get());
    if (!memo) return nullptr;
    return takesFocus(memo->window()) ? memo->window() : nullptr;
}

void Win32Form::childReplaced(HWND old, HWND now) {
    if (lastFocus_ == old) lastFocus_ = now;
}

std::uint32_t Win32Form::iconHandle() const { return design_.hasIcon ? platform_.iconHandle() : 0; }

platform::Control& Win32Form::control(int index) { return *controls_.at(static_cast<std::size_t>(index)); }

platform::TextBox& Win32Form::textBox(int index) {
    return platform::controlOfKind<platform::TextBox>(control(index), index);
}

platform::CommandButton& Win32Form::commandButton(int index) {
    return platform::controlOfKind<platform::CommandButton>(control(index), index);
}

platform::Label& Win32Form::label(int index) { return platform::controlOfKind<platform::Label>(control(index), index); }

platform::Timer& Win32Form::timer(int index) { return platform::controlOfKind<platform::Timer>(control(index), index); }

// The design's control, or the first enabled control in tab order, takes the focus, as a freshly shown
// window gives it.
void Win32Form::focusFirstControl() {
    const int first = platform::firstFocus(design_, [this](int index) {
        const Win32Control& control = win32Control(index);
        return control.window() && IsWindowEnabled(control.window()) && IsWindowVisible(control.window());
    });
    if (first < 0) return;
    // Also where an activation that the system reports later puts the focus back.
    lastFocus_ = win32Control(first).window();
    SetFocus(lastFocus_);
}

// A window shown minimised takes the focus it is due once it is restored, by the core or by the user.
void Win32Form::focusIfDue() {
    if (!focusDue_ || !window_ || !IsWindowVisible(window_) || IsIconic(window_)) return;
    focusDue_ = false;
    focusFirstControl();
}

void Win32Form::show() {
    if (!loaded_ || !window_) return;
    echo_.apply([this] { showInState(); }, [this] { return current(); });
}

void Win32Form::showInState() {
    // Its first show gives a window's focus to a control; a design that names one gives it every show
    // from hidden.
    if (!IsWindowVisible(window_) && (!shownOnce_ || design_.focusOnShow >= 0)) focusDue_ = true;
    shownOnce_ = true;
    int command = SW_SHOW;
    if (state_ == platform::vbMinimized)
        command = SW_SHOWMINIMIZED;
    else if (state_ == platform::vbMaximized)
        command = SW_SHOWMAXIMIZED;
    else if (IsIconic(window_) || IsZoomed(window_))
        command = SW_RESTORE;
    ShowWindow(window_, command);
    const bool topmost = (GetWindowLongPtrW(window_, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    if (topmost_ && *topmost_ != topmost)
        SetWindowPos(window_, *topmost_ ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (state_ != platform::vbMinimized) SetForegroundWindow(window_);
    focusIfDue();
}

bool Win32Form::visible() const { return window_ && loaded_ && IsWindowVisible(window_); }

void Win32Form::setVisible(bool on) {
    if (on) {
        show();
    } else if (window_ && loaded_) {
        echo_.apply([this] { ShowWindow(window_, SW_HIDE); }, [this] { return current(); });
    }
}

// A session end that runs inside this close unloads the form there; the rest of this close then runs
// no handler and unloads nothing again.
bool Win32Form::close(platform::UnloadMode unloadMode) {
    return platform::closeForm(
        loaded_, closing_, unloadMode, [this](auto handler) { raise(handler); }, [this] { unload(); });
}

void Win32Form::countDelivery() { platform_.countDelivery(); }

void Win32Form::unload() {
    loaded_ = false;
    platform_.removeForm(handle_);
    for (auto& control : controls_) control->stop();
    if (window_) {
        echo_.whileApplying([this] { ShowWindow(window_, SW_HIDE); });
        // The close may run inside an event of this very window: it goes when that event is over.
        platform_.destroyLater(window_);
    }
    // Unloading the start-up form ends the program's message loop.
    if (design_.startupForm) PostQuitMessage(0);
}

void Win32Form::setWindowState(platform::WindowState state) {
    if (state != platform::vbNormal && state != platform::vbMinimized && state != platform::vbMaximized)
        throw platform::Failure("invalid window state");
    if (window_ && loaded_) {
        echo_.apply(
            [&] {
                state_ = state;
                if (IsWindowVisible(window_)) {
                    ShowWindow(window_, state == platform::vbMinimized   ? SW_MINIMIZE
                                        : state == platform::vbMaximized ? SW_MAXIMIZE
                                                                         : SW_RESTORE);
                }
            },
            [this] { return current(); });
    }
    raise([](platform::FormEvents& events) { events.Form_Resize(); });
}

RECT Win32Form::outerRect() const {
    RECT rect{};
    if (!window_) return rect;
    // A minimised window's own rectangle is its icon's; its size is the one it restores to.
    if (IsIconic(window_)) {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        if (GetWindowPlacement(window_, &placement)) return placement.rcNormalPosition;
    }
    GetWindowRect(window_, &rect);
    return rect;
}

// A position is in the desktop's pixels on every monitor, counted in the twips of the program's screen.
float Win32Form::left() const { return pixelsToTwips(outerRect().left, platform_.twipsPerPixelX()); }
float Win32Form::top() const { return pixelsToTwips(outerRect().top, platform_.twipsPerPixelY()); }

float Win32Form::width() const {
    const RECT r = outerRect();
    return pixelsToTwips(r.right - r.left, tppX_);
}

float Win32Form::height() const {
    const RECT r = outerRect();
    return pixelsToTwips(r.bottom - r.top, tppY_);
}

float Win32Form::scaleWidth() const {
    RECT client{};
    if (window_) GetClientRect(window_, &client);
    return pixelsToTwips(client.right, tppX_);
}

float Win32Form::scaleHeight() const {
    RECT client{};
    if (window_) GetClientRect(window_, &client);
    return pixelsToTwips(client.bottom, tppY_);
}

// A minimised or maximised window keeps the rectangle it comes back to in its placement: `change` edits
// that rectangle, and the window stays minimised or maximised, shown or hidden, as it is.
template <class Change>
void Win32Form::changeRestoredRect(Change&& change) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (!GetWindowPlacement(window_, &placement)) return;
    change(placement.rcNormalPosition);
    const UINT shown = IsIconic(window_) ? SW_SHOWMINNOACTIVE : SW_SHOWMAXIMIZED;
    placement.showCmd = IsWindowVisible(window_) ? shown : SW_HIDE;
    SetWindowPlacement(window_, &placement);
}

void Win32Form::move(float left, float top) {
    if (!window_ || !loaded_) return;
    const int x = std::clamp(twipsToPixels(left, platform_.twipsPerPixelX()), -kLimit, kLimit);
    const int y = std::clamp(twipsToPixels(top, platform_.twipsPerPixelY()), -kLimit, kLimit);
    echo_.whileApplying([&] {
        if (IsIconic(window_)) {
            changeRestoredRect([&](RECT& normal) { OffsetRect(&normal, x - normal.left, y - normal.top); });
        } else {
            SetWindowPos(window_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    });
}

void Win32Form::setOuterSize(int width, int height) {
    echo_.apply(
        [&] {
            if (IsIconic(window_)) {
                changeRestoredRect([&](RECT& normal) {
                    normal.right = normal.left + width;
                    normal.bottom = normal.top + height;
                });
            } else {
                SetWindowPos(window_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
        },
        [this] { return current(); });
}

void Win32Form::setWidth(float twips) {
    if (window_ && loaded_) {
        const RECT r = outerRect();
        setOuterSize(std::clamp(twipsToPixels(twips, tppX_), 0, kLimit), r.bottom - r.top);
    }
    raise([](platform::FormEvents& events) { events.Form_Resize(); });
}

void Win32Form::setHeight(float twips) {
    if (window_ && loaded_) {
        const RECT r = outerRect();
        setOuterSize(r.right - r.left, std::clamp(twipsToPixels(twips, tppY_), 0, kLimit));
    }
    raise([](platform::FormEvents& events) { events.Form_Resize(); });
}

BOOL Win32Form::applyWindowPos(bool topmost, int x, int y, int cx, int cy) {
    if (!window_ || !loaded_) return FALSE;
    // The core counts a size in pixels of the screen the program started on; on a monitor of other DPI the
    // window's own are that many more or fewer. The size the window has, handed back, stays as it is.
    // Positions are the desktop's pixels on every monitor.
    const RECT now = outerRect();
    cx = ownExtent(cx, now.right - now.left, platform_.twipsPerPixelX(), tppX_);
    cy = ownExtent(cy, now.bottom - now.top, platform_.twipsPerPixelY(), tppY_);
    topmost_ = topmost;
    BOOL done = FALSE;
    const auto place = [&] { done = SetWindowPos(window_, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, x, y, cx, cy, 0); };
    if (echo_.apply(place, [this] { return current(); }))
        raise([](platform::FormEvents& events) { events.Form_Resize(); });
    return done;
}

platform::WindowShape Win32Form::current() const {
    if (!window_) return echo_.reported();
    RECT client{};
    GetClientRect(window_, &client);
    return platform::WindowShape{client.right, client.bottom, state_};
}

// The system reports size and state changes, the setters' own echoes among them; those arrive while a
// setter runs and are passed over. One change by the user raises Resize once.
void Win32Form::userSizeChanged(WPARAM kind) {
    if (echo_.applying() || !loaded_) return;
    const platform::WindowState before = state_;
    if (kind == SIZE_MINIMIZED)
        state_ = platform::vbMinimized;
    else if (kind == SIZE_MAXIMIZED)
        state_ = platform::vbMaximized;
    else if (kind == SIZE_RESTORED)
        state_ = platform::vbNormal;
    if (state_ != before) touch();
    const platform::WindowShape now = current();
    if (echo_.isEcho(now)) return;
    echo_.seen(now);
    deliver([](platform::FormEvents& events) { events.Form_Resize(); });
}

void Win32Form::setMenuItemEnabled(int menu, int item, bool on) {
    const Menu& entry = menus_.at(static_cast<std::size_t>(menu));
    if (item < 0 || static_cast<std::size_t>(item) >= entry.items) throw std::out_of_range("no such menu item");
    EnableMenuItem(entry.menu, static_cast<UINT>(item), MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
}

void Win32Form::popupMenu(int menu) {
    const Menu& entry = menus_.at(static_cast<std::size_t>(menu));
    if (!entry.menu || !window_) return;
    POINT at{};
    GetCursorPos(&at);
    const UINT chosen = static_cast<UINT>(
        TrackPopupMenuEx(entry.menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN,
                         at.x, at.y, window_, nullptr));
    // Lets the menu's owner leave its menu mode properly.
    PostMessageW(window_, WM_NULL, 0, 0);
    if (chosen == 0 || chosen > entry.items) return;
    const int item = static_cast<int>(chosen - 1);
    raise([&](platform::FormEvents& events) { events.MenuClick(menu, item); });
}

HBRUSH Win32Form::controlBrush(HWND child, HDC dc) {
    Win32Control* control = controlOf(child);
    return control ? control->colours(dc) : platform_.brush(design_.backColor);
}

// The controls keep their places and sizes in twips, in the new monitor's pixels and with fonts of its
// size; the window takes the rectangle the system suggests. The core then sees a resize, as after one by
// the user, and lays the window out again.
void Win32Form::dpiChanged(int dpiX, int dpiY, const RECT& suggested) {
    if (dpiX <= 0 || dpiY <= 0) return;
    const float wasX = tppX_, wasY = tppY_;
    tppX_ = platform::twipsPerPixel(dpiX);
    tppY_ = platform::twipsPerPixel(dpiY);
    SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(platform_.font(design_.font, dpiY)), FALSE);
    for (auto& control : controls_) control->dpiChanged(tppX_, tppY_, dpiY);
    for (auto& control : controls_) control->fitToCaption();
    echo_.whileApplying([&] {
        if (IsIconic(window_) || IsZoomed(window_)) {
            // The rectangle suggested is the minimised or maximised one; the size the window comes back
            // to is the one that takes the new monitor's pixels.
            changeRestoredRect([&](RECT& normal) {
                normal.right = normal.left + twipsToPixels(pixelsToTwips(normal.right - normal.left, wasX), tppX_);
                normal.bottom = normal.top + twipsToPixels(pixelsToTwips(normal.bottom - normal.top, wasY), tppY_);
            });
        } else {
            SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                         suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
        }
    });
    if (!loaded_) return;
    echo_.seen(current());
    deliver([](platform::FormEvents& events) { events.Form_Resize(); });
}

// While a piece of work runs, the wait cursor stays over the window and its controls; a mouse move would
// otherwise bring back the cursor of whatever is under it. The frame's edges keep their sizing cursors.
bool Win32Form::keepWaitCursor(WORD hitTest) const {
    if (!platform_.busy() || hitTest != HTCLIENT) return false;
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    return true;
}

LRESULT Win32Form::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Explorer tells every top-level window when it has started again.
    static const UINT taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
    if (message == taskbarCreated && taskbarCreated != 0) {
        if (design_.startupForm) platform_.trayHostRestarted();
        return 0;
    }
    switch (message) {
        case WM_COMMAND:
            if (lParam) {
                if (Win32Control* control = controlOf(reinterpret_cast<HWND>(lParam))) control->command(HIWORD(wParam));
                return 0;
            }
            break;
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            Win32Control* control = item && item->CtlType == ODT_BUTTON ? controlOf(item->hwndItem) : nullptr;
            if (control && control->drawItem(*item)) return TRUE;
            break;
        }
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
            if (HBRUSH brush = controlBrush(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam)))
                return reinterpret_cast<LRESULT>(brush);
            break;
        case WM_ERASEBKGND: {
            RECT client{};
            GetClientRect(window_, &client);
            FillRect(reinterpret_cast<HDC>(wParam), &client, platform_.brush(design_.backColor));
            return 1;
        }
        case WM_TIMER: {
            const auto index = static_cast<std::size_t>(wParam) - kFirstControlId;
            if (wParam >= kFirstControlId && index < controls_.size()) controls_[index]->tick();
            return 0;
        }
        case WM_SIZE:
            userSizeChanged(wParam);
            // Restored, by the core or by the user: the focus it is due, unless another window is active,
            // which it would take from that window.
            if (GetActiveWindow() == window_) focusIfDue();
            return 0;
        case WM_CLOSE:
            // The close box runs the program's own close, which may be cancelled; the window never closes
            // itself.
            deliver([&](platform::FormEvents&) { close(platform::vbFormControlMenu); });
            return 0;
        case WM_QUERYENDSESSION:
            // The whole close runs here, even inside a close that waits for the user's answer; once it
            // has unloaded, the program ends before any interrupted handler resumes.
            if (design_.startupForm && loaded_) {
                bool closed = false;
                deliver([&](platform::FormEvents&) { closed = close(platform::vbAppWindows); });
                if (closed) platform_.endSession();
                return FALSE;
            }
            return TRUE;
        case WM_ENDSESSION:
            // A session that ends without asking first (or that another program's refusal did not stop).
            if (wParam && design_.startupForm && loaded_) {
                bool closed = false;
                deliver([&](platform::FormEvents&) { closed = close(platform::vbAppWindows); });
                if (closed) platform_.endSession();
            }
            return 0;
        case kTrayCallbackMessage: {
            const auto mouse = static_cast<platform::MouseMessage>(LOWORD(lParam));
            deliver([&](platform::FormEvents& events) { events.Form_TrayIcon(mouse); });
            return 0;
        }
        case WM_MOUSEMOVE: {
            const float x = static_cast<float>(GET_X_LPARAM(lParam)) * tppX_;
            const float y = static_cast<float>(GET_Y_LPARAM(lParam)) * tppY_;
            int shift = 0;
            if (wParam & MK_SHIFT) shift |= platform::vbShiftMask;
            if (wParam & MK_CONTROL) shift |= platform::vbCtrlMask;
            if (GetKeyState(VK_MENU) < 0) shift |= platform::vbAltMask;
            deliver([&](platform::FormEvents& events) { events.Form_MouseMove(mouseButtons(wParam), shift, x, y); });
            return 0;
        }
        case WM_DPICHANGED:
            dpiChanged(LOWORD(wParam), HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
            return 0;
        case WM_SETCURSOR:
            if (keepWaitCursor(LOWORD(lParam))) return TRUE;
            break;
        case WM_SETFOCUS:
            // The form itself takes no keys: the focus goes on to its control, as a dialog's does (Wine
            // gives it to a minimised window that is restored). A minimised one keeps it until then.
            if (IsIconic(window_)) break;
            if (focusDue_)
                focusIfDue();
            else if (const HWND target = focusable(lastFocus_))
                SetFocus(target);
            else
                focusFirstControl();
            return 0;
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) {
                HWND focus = GetFocus();
                if (focus && IsChild(window_, focus)) lastFocus_ = focus;
            } else if (const HWND target = focusable(lastFocus_)) {
                // A control disabled while the window was inactive hands the keyboard on.
                SetFocus(target);
                return 0;
            }
            break;
        default: break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

}  // namespace fennelpad::win32
