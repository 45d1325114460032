"""The window manager's ping (_NET_WM_PING), sent by a scenario: a window's program answers it from its event
loop, so an answer shows that the program has handled everything the desktop sent it before. A check that
something did not happen waits for that answer instead of for a fixed time.

Spoken to the X server through libX11 with ctypes, so that it needs nothing beyond what the desktop has.
"""

import ctypes
import ctypes.util
import os
import select
import time

_CLIENT_MESSAGE = 33
_STRUCTURE_NOTIFY_MASK = 1 << 17
_SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
_NO_EVENT_MASK = 0


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("client", _ClientMessage), ("pad", ctypes.c_long * 24)]


_xlib = None


def _library():
    global _xlib
    if _xlib is None:
        _xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        _xlib.XOpenDisplay.restype = ctypes.c_void_p
        _xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        _xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        _xlib.XDefaultRootWindow.restype = ctypes.c_ulong
        _xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        _xlib.XInternAtom.restype = ctypes.c_ulong
        _xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        _xlib.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        _xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                     ctypes.POINTER(_Event)]
        _xlib.XFlush.argtypes = [ctypes.c_void_p]
        _xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        _xlib.XPending.argtypes = [ctypes.c_void_p]
        _xlib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_Event)]
        _xlib.XConnectionNumber.argtypes = [ctypes.c_void_p]
    return _xlib


def answers_ping(env, window, timeout):
    """Pings the top-level `window` (an X window id) on the display of `env` and waits for its answer: True
    when the answer came within `timeout` seconds, False when it did not."""
    xlib = _library()
    saved = {name: os.environ.get(name) for name in ("DISPLAY", "XAUTHORITY")}
    for name in saved:
        if env.get(name) is not None:
            os.environ[name] = env[name]
    try:
        display = xlib.XOpenDisplay(None)
    finally:
        for name, value in saved.items():
            if value is None:
                os.environ.pop(name, None)
            else:
                os.environ[name] = value
    if not display:
        raise RuntimeError("the display for the ping cannot be opened")
    try:
        root = xlib.XDefaultRootWindow(display)
        protocols = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
        ping = xlib.XInternAtom(display, b"_NET_WM_PING", 0)
        # The answer goes to the root window, to those who listen there for its changes (Qt) or for those of its
        # children (the usual form).
        xlib.XSelectInput(display, root, _STRUCTURE_NOTIFY_MASK | _SUBSTRUCTURE_NOTIFY_MASK)
        stamp = int(time.monotonic() * 1000) & 0x7FFFFFFF or 1
        event = _Event()
        event.client.type = _CLIENT_MESSAGE
        event.client.window = window
        event.client.message_type = protocols
        event.client.format = 32
        event.client.data[0] = ping
        event.client.data[1] = stamp
        event.client.data[2] = window
        xlib.XSendEvent(display, window, 0, _NO_EVENT_MASK, ctypes.byref(event))
        xlib.XSync(display, 0)
        deadline = time.monotonic() + timeout
        fd = xlib.XConnectionNumber(display)
        while True:
            while xlib.XPending(display):
                reply = _Event()
                xlib.XNextEvent(display, ctypes.byref(reply))
                message = reply.client
                if (reply.type == _CLIENT_MESSAGE and message.window == root and message.data[0] == ping
                        and message.data[1] == stamp and message.data[2] == window):
                    return True
            left = deadline - time.monotonic()
            if left <= 0:
                return False
            select.select([fd], [], [], left)
    finally:
        xlib.XCloseDisplay(display)
