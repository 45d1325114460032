#pragma once
// A Timer control: a window timer of its form, which ticks once each interval of its design while it is
// enabled and the form is loaded. It has no window of its own.

#include "platform/Form.h"
#include "platform/win32/Win32Control.h"

namespace fennelpad::win32 {

class Win32Timer final : public Win32Control, public platform::DesignedTimer {
public:
    Win32Timer(Win32Form& form, int index, const platform::ControlDesign& design);
    ~Win32Timer() override;
    Win32Timer(const Win32Timer&) = delete;
    Win32Timer& operator=(const Win32Timer&) = delete;

    // Starts the ticks of a timer its design enables.
    void build(HWND parent) override;
    void stop() override;
    void tick() override;

private:
    void createWindow(HWND parent) override;
    void applyEnabled() override;

    bool running_ = false;
};

}  // namespace fennelpad::win32
