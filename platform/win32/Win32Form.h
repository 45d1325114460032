#pragma once
// A form as a native top-level window, built from its design, keeping the runtime contract:
// - a setter raises its event before it returns and lets a handler's failure reach its caller;
//   Width, Height and WindowState raise Resize, nested when set inside Resize;
// - what the user does (dragging the border, minimising, restoring, the close box) raises the same events
//   once, from the window procedure, which stops every C++ exception that the core lets escape (a
//   structured exception, an access violation say, ends the program);
// - the window's own WM_SIZE echo of a setter's change raises nothing: Resize follows the client size and
//   window state that the core last saw (platform/ResizeEcho.h).
// A hidden window keeps the window state it is given and shows in it.

#include "platform/Form.h"
#include "platform/FormDesign.h"
#include "platform/ResizeEcho.h"
#include "platform/win32/Win32Control.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace fennelpad::win32 {

class Win32Platform;

// Control windows carry their index plus this as their id.
constexpr int kFirstControlId = 100;

class Win32Form final : public platform::Form {
public:
    Win32Form(Win32Platform& platform, const platform::FormDesign& design, platform::FormEvents& events);
    ~Win32Form() override;
    Win32Form(const Win32Form&) = delete;
    Win32Form& operator=(const Win32Form&) = delete;

    void show() override;
    bool close(platform::UnloadMode unloadMode) override;
    bool loaded() const override { return loaded_; }
    bool visible() const override;
    void setVisible(bool on) override;
    platform::WindowState windowState() const override { return state_; }
    void setWindowState(platform::WindowState state) override;
    float left() const override;
    float top() const override;
    float width() const override;
    float height() const override;
    void move(float left, float top) override;
    void setWidth(float twips) override;
    void setHeight(float twips) override;
    float scaleWidth() const override;
    float scaleHeight() const override;
    std::uint32_t hWnd() const override { return handle_; }
    std::uint32_t iconHandle() const override;
    platform::Control& control(int index) override;
    platform::TextBox& textBox(int index) override;
    platform::CommandButton& commandButton(int index) override;
    platform::Label& label(int index) override;
    platform::Timer& timer(int index) override;
    void setMenuItemEnabled(int menu, int item, bool on) override;
    void popupMenu(int menu) override;

    // For the platform, the controls and the tests.
    HWND window() const { return window_; }
    Win32Control& win32Control(int index) { return *controls_.at(static_cast<std::size_t>(index)); }
    const platform::FormDesign& design() const { return design_; }
    Win32Platform& platform() { return platform_; }
    float twipsPerPixelX() const { return tppX_; }
    float twipsPerPixelY() const { return tppY_; }
    HWND toolTips() const { return toolTips_; }
    // Every control's window is built: a control may look at its siblings.
    bool built() const { return built_; }
    // SetWindowPos on this window, in the z-order after `insertAfter` or, without one, where it is: Resize
    // is raised when the client size changes.
    BOOL applyWindowPos(bool topmost, int x, int y, int cx, int cy);
    // The control owning a child window, or nullptr.
    Win32Control* controlOf(HWND child);
    // The child window that has the keyboard focus while the window is active, or that gets it when the
    // window is activated again (another program's window may be in front); nullptr when none has it.
    HWND focusedChild() const;
    // The text box of the design's focusOnShow, where characters typed on a button go, when it can take
    // them; nullptr otherwise.
    HWND typingTarget() const;
    // A control's window has been replaced by a new one.
    void childReplaced(HWND old, HWND now);
    // `child` when it can take the keyboard, else the next control in tab order that can; nullptr when
    // none can.
    HWND focusable(HWND child) const;
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // The user has pressed a key or a mouse button in the window, or changed its state.
    void touch() { touched_ = true; }
    bool touchedByUser() const { return touched_; }
    // WM_SETCURSOR over this window or one of its controls: true when the wait cursor was kept.
    bool keepWaitCursor(WORD hitTest) const;
    // WM_DPICHANGED: the window has moved to a monitor of other DPI, and the system suggests its new
    // rectangle there.
    void dpiChanged(int dpiX, int dpiY, const RECT& suggested);
    // The system has destroyed the window (its destruction after an unload).
    void windowDestroyed(HWND window);

    // Runs a handler for something the user or the system did: nothing escapes into the system.
    template <class Handler>
    void deliver(Handler&& handler) {
        if (!loaded_) return;
        countDelivery();
        // A C++ exception only: GCC's catch-all lets a structured exception pass, which ends the program
        // rather than let it run on with the state the fault left half-changed.
        try {
            handler(events_);
        } catch (...) {
        }
    }
    // Runs a handler for a port call: a failure reaches the core's caller.
    template <class Handler>
    void raise(Handler&& handler) {
        handler(events_);
    }

private:
    struct Menu {
        HMENU menu = nullptr;
        std::size_t items = 0;
    };

    DWORD style() const;
    DWORD exStyle() const;
    RECT outerRect() const;
    void setOuterSize(int width, int height);
    template <class Change>
    void changeRestoredRect(Change&& change);
    platform::WindowShape current() const;
    void userSizeChanged(WPARAM kind);
    void buildControls();
    void buildMenus();
    void focusFirstControl();
    void focusIfDue();
    void showInState();
    void unload();
    // Tells the platform that the core has seen an event, which ends a waiting yield.
    void countDelivery();
    HBRUSH controlBrush(HWND child, HDC dc);

    Win32Platform& platform_;
    const platform::FormDesign design_;
    platform::FormEvents& events_;
    // Of the monitor the window is on: the one the program started on, until the window moves to a
    // monitor of another DPI.
    float tppX_;
    float tppY_;
    HWND window_ = nullptr;
    HWND toolTips_ = nullptr;
    std::uint32_t handle_ = 0;
    std::vector<std::unique_ptr<Win32Control>> controls_;
    std::vector<Menu> menus_;
    bool loaded_ = true;
    bool built_ = false;
    bool closing_ = false;
    bool shownOnce_ = false;
    bool focusDue_ = false;  // shown, but minimised: a control takes the focus once it is restored
    platform::WindowState state_ = platform::vbNormal;
    platform::ResizeEcho echo_;
    HWND lastFocus_ = nullptr;
    bool touched_ = false;
    // The place in the z-order last asked for; Wine may not apply it to a hidden window, so showing
    // applies it again.
    std::optional<bool> topmost_;
};

}  // namespace fennelpad::win32
