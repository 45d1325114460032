#pragma once
// The state an X11 window asks the window manager to take it on in when it is mapped (WM_HINTS).

class QWindow;

namespace fennelpad::qt {

// A native window that the toolkit once minimised keeps asking to be mapped minimised: the toolkit
// rewrites the request only on its way out of the minimised state, and maps the window before it does.
// Makes a hidden window that asks so ask for the normal state instead, before anything maps it. Nothing
// off X11 or for a window without the request.
void askToBeMappedNormal(QWindow* native);

}  // namespace fennelpad::qt
