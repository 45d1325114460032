#pragma once
// A control of a native form: the child window built from its design and the core's view of its place and
// size. Each kind is a class of its own (Win32TextBox.h, Win32CommandButton.h, Win32Label.h, Win32Frame.h,
// Win32Image.h, Win32Timer.h); makeControl picks it by the design's kind. Positions and sizes are kept in
// whole pixels, as the window keeps them, and read back in twips. Each child window is subclassed so that
// its mouse and keys reach the core first.

#include "platform/DesignedControl.h"
#include "platform/FormDesign.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

namespace fennelpad::win32 {

class Win32Form;

// The core's shift state from the keyboard as it is now, and its buttons from a mouse message's flags.
int shiftState();
int mouseButtons(WPARAM flags);

class Win32Control : public platform::DesignedControl {
public:
    ~Win32Control() override;
    Win32Control(const Win32Control&) = delete;
    Win32Control& operator=(const Win32Control&) = delete;

    HWND window() const { return window_; }
    HBRUSH backBrush() const { return backBrush_; }

    // Creates the child window as a child of `parent`.
    virtual void build(HWND parent);
    // The form has unloaded.
    virtual void stop() {}
    // The window has moved to a monitor of `dpi` dots per inch, where a twip is so many pixels: the same
    // place and size in twips, and the font at that monitor's size.
    void dpiChanged(float twipsPerPixelX, float twipsPerPixelY, int dpi);
    // A WM_COMMAND notification from the child window.
    virtual void command(WORD code) { (void)code; }
    // The form's WM_TIMER for this control.
    virtual void tick() {}
    // The form passes on an owner-drawn control's WM_DRAWITEM; false when the control draws itself.
    virtual bool drawItem(const DRAWITEMSTRUCT& item) {
        (void)item;
        return false;
    }
    // The brush the form answers WM_CTLCOLORSTATIC and WM_CTLCOLORBTN with, the colours put into `dc`;
    // nullptr for the system's own.
    virtual HBRUSH colours(HDC dc) {
        (void)dc;
        return nullptr;
    }
    // A window as high as what it shows needs, where there is room below it (a label's caption).
    virtual void fitToCaption() {}

protected:
    Win32Control(Win32Form& form, int index, const platform::ControlDesign& design);

    // Makes the kind's own child window at the control's rectangle as window_, which stays nullptr when it
    // cannot be made.
    virtual void createWindow(HWND parent) = 0;
    // The kind's own answer to a message, before what every control does with it; nothing to go on.
    virtual std::optional<LRESULT> handleOwn(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    virtual void setFont(HFONT font, bool redraw);
    void applyGeometry() override;

    // A child window of this control's id, place and size; `style` adds to WS_CHILD.
    HWND createChild(DWORD exStyle, const wchar_t* className, const std::u16string& text, DWORD style,
                     HWND parent) const;
    DWORD shownStyle() const { return design_.visible ? WS_VISIBLE : 0; }
    DWORD tabStopStyle() const { return design_.tabIndex >= 0 ? WS_TABSTOP : 0; }
    // The control's own input reaches it before the window's: after a new window has taken its place too.
    void subclass();
    void unsubclass(HWND window);
    // The tool tip shown over the window: the design's, or what the core last set where it may set one.
    virtual void applyToolTip();
    void putToolTip(const std::u16string& tip);
    // The design's background colour behind the text, and its brush.
    HBRUSH designColours(HDC dc) const;
    void mouseReleased(int button, WPARAM flags, LPARAM position);
    const platform::FontDesign& fontDesign() const;

    Win32Form& form_;
    HWND window_ = nullptr;
    bool toolAdded_ = false;

private:
    static LRESULT CALLBACK subclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR self);
    LRESULT handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HBRUSH backBrush_ = nullptr;
};

// A control that the mouse does not pass through to its container (a label, a picture, a frame): it takes
// a left press and release over it as a click, and reports every release.
class Win32PassiveControl : public Win32Control {
protected:
    using Win32Control::Win32Control;
    std::optional<LRESULT> handleOwn(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    bool pressed_ = false;
};

// The control of the design's kind.
std::unique_ptr<Win32Control> makeControl(Win32Form& form, int index, const platform::ControlDesign& design);

}  // namespace fennelpad::win32
