#pragma once
// A control of a form's design by its index and its kind: reaching it gives the interface of that kind,
// so a command can only do to a control what a control of its kind does.

#include "platform/Form.h"

#include <type_traits>

namespace fennelpad {

template <class Kind>
struct ControlId {
    int index;
    // The index in the design, for the events that name a control by it.
    constexpr operator int() const { return index; }  // NOLINT(google-explicit-constructor)
};

template <class Kind>
Kind& ControlOf(platform::Form& form, ControlId<Kind> id) {
    if constexpr (std::is_same_v<Kind, platform::TextBox>) {
        return form.textBox(id.index);
    } else if constexpr (std::is_same_v<Kind, platform::CommandButton>) {
        return form.commandButton(id.index);
    } else if constexpr (std::is_same_v<Kind, platform::Label>) {
        return form.label(id.index);
    } else if constexpr (std::is_same_v<Kind, platform::Timer>) {
        return form.timer(id.index);
    } else {
        static_assert(std::is_same_v<Kind, platform::Control>, "a control kind of the port");
        return form.control(id.index);
    }
}

}  // namespace fennelpad
