#pragma once
// The orders that a form's design gives every adapter: the order to build its controls in, each frame
// before what it holds, and the order in which the keyboard focus goes round them, from which a freshly
// shown window takes its first focus.

#include "platform/FormDesign.h"

#include <vector>

namespace fennelpad::platform {

struct BuildStep {
    int control;
    // The frame to build the control inside: one built before it, or kNoContainer for the form itself.
    int container;
};

// Every control once. A control goes after its container, whatever their order in the design; a
// container that names no other control (or one that is only reached through the control itself) is the
// form.
std::vector<BuildStep> buildOrder(const FormDesign& design);

// The controls that take the focus (a tab index of 0 or more; never a timer), by tab index, and in the
// design's order where tab indexes are equal.
std::vector<int> tabOrder(const FormDesign& design);

// The control that takes the focus when the window is shown: the design's focusOnShow when it can take
// it now (enabled and shown), else the first such control in tab order, or -1.
template <class CanFocus>
int firstFocus(const FormDesign& design, CanFocus canFocus) {
    if (design.focusOnShow >= 0 && canFocus(design.focusOnShow)) return design.focusOnShow;
    for (const int control : tabOrder(design))
        if (canFocus(control)) return control;
    return -1;
}

}  // namespace fennelpad::platform
