#pragma once
// A label, drawn here: its caption broken into lines as Japanese text breaks (LabelLayout.h), its window
// as high as those lines need where there is room below it. A transparent label lets what lies beneath it
// show around its caption.

#include "platform/Form.h"
#include "platform/win32/Win32Control.h"

#include <optional>
#include <string>

namespace fennelpad::win32 {

class Win32Label final : public Win32PassiveControl, public platform::DesignedLabel {
public:
    Win32Label(Win32Form& form, int index, const platform::ControlDesign& design);

    HBRUSH colours(HDC dc) override;
    // A label shows every line its caption breaks into. Where the lines need more height than the design
    // gives, as on a screen whose font is wider for its size than at 96 dpi, its window reaches down into
    // the free room below it: to its container's edge or to the next control beneath it, whichever comes
    // first. The core still sees the design's size.
    void fitToCaption() override;

private:
    void createWindow(HWND parent) override;
    void applyCaption() override;
    std::optional<LRESULT> handleOwn(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    // Draws the background and the caption.
    void paint(HDC dc);
    void repaintBeneath();
};

}  // namespace fennelpad::win32
