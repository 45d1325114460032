#pragma once
// The window manager's frame around a window that has not been shown yet.

#include <QMargins>
#include <QSize>
#include <Qt>

#include <optional>

namespace fennelpad::qt {

// Asks the window manager (X11, _NET_REQUEST_FRAME_EXTENTS) what frame it will put around a window of
// these flags and waits briefly for the answer. A stand-in window is asked, never mapped: giving the real
// window its native handle before it is shown would make it come up at its first size. A window of a
// fixed size (`fixedSize` valid) may get a narrower frame (openbox gives it no handle to resize by along
// its bottom), so the stand-in has that fixed size too. Nothing when the display is not X11, no window
// manager offers the request, or it does not answer in time.
std::optional<QMargins> requestFrameExtents(Qt::WindowFlags flags, QSize fixedSize = QSize());

}  // namespace fennelpad::qt
