#pragma once
// A form's control as the interface of its kind: what every adapter's Form::textBox, commandButton, label
// and timer do with the control of an index.

#include "platform/Form.h"
#include "platform/Types.h"

#include <string>

namespace fennelpad::platform {

// The control as `Kind`; a control of another kind is a Failure naming the index.
template <class Kind>
Kind& controlOfKind(Control& control, int index) {
    if (auto* ofKind = dynamic_cast<Kind*>(&control)) return *ofKind;
    throw Failure("control " + std::to_string(index) + " is of another kind");
}

}  // namespace fennelpad::platform
