#pragma once
// A control of a native form: the child window built from its design (a rich edit control in plain-text
// mode for the text box, push buttons, static labels and pictures, a group box for a frame, a window timer)
// and the core's view of it. Buttons and labels are drawn here: a button's face in its design's colour
// inside the system's button frame, a label's caption broken into lines as Japanese text breaks
// (LabelLayout.h). Positions and sizes are kept in whole pixels, as the window keeps them, and
// read back in twips. Each child window is subclassed so that its mouse and keys reach the core first.

#include "platform/DesignedControl.h"
#include "platform/FormDesign.h"

#include <windows.h>
#include <richedit.h>

#include <cstddef>
#include <optional>
#include <string>

struct IPicture;

namespace fennelpad::win32 {

class Win32Form;

// The core's shift state from the keyboard as it is now, and its buttons from a mouse message's flags.
int shiftState();
int mouseButtons(WPARAM flags);

class Win32Control final : public platform::DesignedControl {
public:
    Win32Control(Win32Form& form, int index, const platform::ControlDesign& design);
    ~Win32Control() override;
    Win32Control(const Win32Control&) = delete;
    Win32Control& operator=(const Win32Control&) = delete;

    // Creates the child window as a child of `parent` (or starts the timer).
    void build(HWND parent);
    // The form has unloaded: no more ticks.
    void stop();
    // The window has moved to a monitor of `dpi` dots per inch, where a twip is so many pixels: the same
    // place and size in twips, and the font at that monitor's size.
    void dpiChanged(float twipsPerPixelX, float twipsPerPixelY, int dpi);

    HWND window() const { return window_; }
    // A WM_COMMAND notification from the child window; a timer's WM_TIMER.
    void command(WORD code);
    void tick();
    HBRUSH backBrush() const { return backBrush_; }
    // The form passes on the owner-drawn button's WM_DRAWITEM.
    void drawButton(const DRAWITEMSTRUCT& item);
    // Draws the label's background and caption.
    void paintLabel(HDC dc);
    // A label's window as high as its caption's lines need, where there is room below it.
    void fitToCaption();

    std::u16string text() const override;
    void setText(const std::u16string& text) override;
    std::size_t textLength() const override;
    std::size_t selStart() const override;
    void setSelStart(std::size_t start) override;
    std::size_t selLength() const override;
    void setSelLength(std::size_t length) override;

private:
    static LRESULT CALLBACK subclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR self);
    LRESULT handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    const platform::FontDesign& fontDesign() const;
    bool isTextBox() const { return design_.kind == platform::ControlKind::TextBox; }
    void buildTextBox(HWND parent, bool shown);
    // The text box's whole text, in the control's form, in a control of its own.
    void replaceWholeText(const std::wstring& content);
    bool undoSetting();
    void buildPicture(HWND parent);
    void applyGeometry() override;
    void applyEnabled() override;
    void applyCaption() override;
    void applyToolTip() override;
    void repaintBeneath();
    // The rich edit's own text (one CR per paragraph) and its selection in that text.
    std::u16string controlText() const;
    std::u16string controlRange(std::size_t from, std::size_t to) const;
    CHARRANGE controlSelection() const;
    void select(std::size_t textStart, std::size_t textEnd);
    void mouseReleased(int button, WPARAM flags, LPARAM position);
    void pasteText();
    // A key message of Space on a button while Ctrl, Alt or Shift is down, which the button never sees.
    bool modifiedSpace(HWND window, UINT message, WPARAM wParam);

    Win32Form& form_;
    bool toolAdded_ = false;
    HWND window_ = nullptr;
    HBRUSH backBrush_ = nullptr;
    IPicture* picture_ = nullptr;
    bool timerRunning_ = false;
    bool settingText_ = false;
    // What the core's last setting of the text replaced, in the control's form, until the user's undo
    // has brought it back.
    std::optional<std::wstring> replaced_;
    bool pressed_ = false;
    HWND swallowCharOf_ = nullptr;  // the window whose next character a swallowed key made
    bool spacePressed_ = false;     // a button's press by Space alone, until Space is let go
};

}  // namespace fennelpad::win32
