/*
 * Runs a form's timer on a Win32 window timer: build and applyEnabled start it once its conditions
 * hold, running_ records whether one is set, and tick passes its beats on as the form's Timer
 * event.
 */
#include "platform/win32/Win32Timer.h"

#include "platform/win32/Win32Form.h"

namespace fennelpad::win32 {

Win32Timer::Win32Timer(Win32Form& form, int index, const platform::ControlDesign& design)
    : Win32Control(form, index, design), platform::DesignedTimer(design) {}

Win32Timer::~Win32Timer() { stop(); }

void Win32Timer::build(HWND) {
    if (enabled()) applyEnabled();
}

// Never made: build makes no window.
void Win32Timer::createWindow(HWND) {}

// When SetTimer fails, running_ stays false, so the next call tries again.
void Win32Timer::applyEnabled() {
    const HWND owner = form_.window();
    const auto id = static_cast<UINT_PTR>(kFirstControlId + index_);
    if (enabled() && design_.interval > 0 && form_.loaded() && owner) {
        // An enabled timer keeps its rhythm; only a disabled one starts anew.
        if (!running_) running_ = SetTimer(owner, id, static_cast<UINT>(design_.interval), nullptr) != 0;
    } else {
        if (running_ && owner) KillTimer(owner, id);
        running_ = false;
    }
}

void Win32Timer::stop() {
    if (running_ && form_.window()) KillTimer(form_.window(), static_cast<UINT_PTR>(kFirstControlId + index_));
    running_ = false;
}

void Win32Timer::tick() {
    // KillTimer leaves a WM_TIMER that is already queued, so a tick can still arrive after a stop;
    // it is dropped here.
    if (!running_) return;
    form_.deliver([&](platform::FormEvents& events) { events.Timer(index_); });
}

}  // namespace fennelpad::win32
