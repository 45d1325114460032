#pragma once
// Which of a toolkit's size and state reports are a user's change, to be raised as Resize once, and which
// are the echo of a change the core made itself, which a setter has already raised. The adapter measures
// its window's shape; this keeps the shape that the core last saw and whether a change of ours is under
// way. A report is an echo while one of our changes runs, or when it shows the window as the core last
// saw it.

#include "platform/Types.h"

namespace fennelpad::platform {

// A window's client size in pixels and its window state: what Resize tells the core about.
struct WindowShape {
    int width = 0;
    int height = 0;
    int state = vbNormal;
    bool operator==(const WindowShape&) const = default;
};

class ResizeEcho {
public:
    explicit ResizeEcho(const WindowShape& initial = {}) : reported_(initial) {}

    // Runs a change that the core makes to the window: what the toolkit reports meanwhile is its echo.
    template <class Change>
    void whileApplying(Change&& change) {
        const Applying applying(applying_);
        change();
    }
    // As whileApplying, for a setter that raises Resize itself: the core sees the window as `measure`
    // then finds it. True when the change altered the window's shape.
    template <class Change, class Measure>
    bool apply(Change&& change, Measure&& measure) {
        const WindowShape before = measure();
        whileApplying(change);
        reported_ = measure();
        return !(reported_ == before);
    }

    bool applying() const { return applying_ > 0; }
    bool isEcho(const WindowShape& now) const { return applying() || now == reported_; }
    // The core has been told of the window as `now` (Resize is raised for it).
    void seen(const WindowShape& now) { reported_ = now; }
    const WindowShape& reported() const { return reported_; }

private:
    struct Applying {
        explicit Applying(int& depth) : depth_(depth) { ++depth_; }
        ~Applying() { --depth_; }
        Applying(const Applying&) = delete;
        Applying& operator=(const Applying&) = delete;
        int& depth_;
    };

    int applying_ = 0;
    WindowShape reported_;
};

}  // namespace fennelpad::platform
