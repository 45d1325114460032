#pragma once
// A frame: a group box, the container of the controls its design puts in it. What they tell their parent
// goes on to the form.

#include "platform/win32/Win32Control.h"

#include <optional>

namespace fennelpad::win32 {

class Win32Frame final : public Win32PassiveControl {
public:
    Win32Frame(Win32Form& form, int index, const platform::ControlDesign& design)
        : Win32PassiveControl(form, index, design) {}

    HBRUSH colours(HDC dc) override;

private:
    void createWindow(HWND parent) override;
    std::optional<LRESULT> handleOwn(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
};

}  // namespace fennelpad::win32
