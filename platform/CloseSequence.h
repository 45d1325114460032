#pragma once
// A form's close as every adapter runs it: QueryUnload with the mode, then, unless cancelled, Unload. A
// close asked for while one runs (a second click on the close box while a question is open) is refused;
// the first one decides. A session end is never refused: it cannot wait for a question the user may
// never answer, so it runs inside the close that is waiting. Once a session-end close has unloaded the
// form, the adapter ends the program at once: the handlers it interrupted must not resume.

#include "platform/Form.h"
#include "platform/Types.h"

namespace fennelpad::platform {

// `raise` calls one handler on the form's events. True when Unload ran and the window is to go.
template <class Raise>
bool runCloseSequence(bool& closing, UnloadMode unloadMode, Raise raise) {
    if (closing && unloadMode != vbAppWindows) return false;
    const bool outer = !closing;
    closing = true;
    struct Reset {
        bool& flag;
        bool outer;
        ~Reset() {
            if (outer) flag = false;
        }
    } reset{closing, outer};
    bool cancel = false;
    raise([&](FormEvents& events) { events.Form_QueryUnload(cancel, unloadMode); });
    if (cancel) return false;
    raise([](FormEvents& events) { events.Form_Unload(); });
    return true;
}

// An adapter's close of its form: nothing for a form that is not loaded; otherwise the sequence, each
// handler raised only while the form is still loaded (a session end inside a handler may unload it),
// and then `unload` unless that already happened. True when the form is gone.
template <class Raise, class Unload>
bool closeForm(const bool& loaded, bool& closing, UnloadMode unloadMode, Raise raise, Unload unload) {
    if (!loaded) return true;
    const auto raiseWhileLoaded = [&](auto handler) {
        if (loaded) raise(handler);
    };
    if (!runCloseSequence(closing, unloadMode, raiseWhileLoaded)) return false;
    if (loaded) unload();
    return true;
}

}  // namespace fennelpad::platform
