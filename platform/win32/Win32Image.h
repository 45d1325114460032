#pragma once
// A picture: the program's RCDATA resource that its design names, shown unscaled at the design's size.

#include "platform/win32/Win32Control.h"

struct IPicture;

namespace fennelpad::win32 {

class Win32Image final : public Win32PassiveControl {
public:
    Win32Image(Win32Form& form, int index, const platform::ControlDesign& design)
        : Win32PassiveControl(form, index, design) {}
    ~Win32Image() override;
    Win32Image(const Win32Image&) = delete;
    Win32Image& operator=(const Win32Image&) = delete;

private:
    void createWindow(HWND parent) override;

    IPicture* picture_ = nullptr;
};

}  // namespace fennelpad::win32
