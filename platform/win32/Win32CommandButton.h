#pragma once
// A command button: a push button drawn here, its face in its design's colour inside the system's button
// frame. Space presses it only by itself, and a character typed on it goes to the memo.

#include "platform/Form.h"
#include "platform/win32/Win32Control.h"

#include <optional>
#include <string>

namespace fennelpad::win32 {

class Win32CommandButton final : public Win32Control, public platform::DesignedCommandButton {
public:
    Win32CommandButton(Win32Form& form, int index, const platform::ControlDesign& design);

    void command(WORD code) override;
    // A white (the design's colour) face inside the frame of the system's push button, in its visual
    // style where one is in use; a black caption, grey while disabled; the focus rectangle and the access
    // key's underline unless the keyboard cues are hidden.
    bool drawItem(const DRAWITEMSTRUCT& item) override;
    HBRUSH colours(HDC dc) override;

private:
    void createWindow(HWND parent) override;
    void applyEnabled() override;
    void applyCaption() override;
    void applyToolTip() override;
    std::optional<LRESULT> handleOwn(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    // A key message of Space while Ctrl, Alt or Shift is down, which the button never sees.
    bool modifiedSpace(HWND window, UINT message, WPARAM wParam);

    bool spacePressed_ = false;  // a press by Space alone, until Space is let go
};

}  // namespace fennelpad::win32
