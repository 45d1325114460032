#pragma once
// A form's close as every adapter runs it: QueryUnload with the mode, then, unless cancelled, Unload. A
// close asked for while one runs (a second click on the close box while a question is open) is refused;
// the first one decides.

#include "platform/Form.h"

namespace fennelpad::platform {

// `raise` calls one handler on the form's events. True when Unload ran and the window is to go.
template <class Raise>
bool runCloseSequence(bool& closing, int unloadMode, Raise raise) {
    if (closing) return false;
    closing = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{closing};
    bool cancel = false;
    raise([&](FormEvents& events) { events.Form_QueryUnload(cancel, unloadMode); });
    if (cancel) return false;
    raise([](FormEvents& events) { events.Form_Unload(); });
    return true;
}

}  // namespace fennelpad::platform
