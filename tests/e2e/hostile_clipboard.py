#!/usr/bin/env python3
"""A clipboard owner that misbehaves, for the end-to-end scenarios: it takes the CLIPBOARD selection on
the display named by $DISPLAY, offers text, and then answers every request for that text badly.

    hostile_clipboard.py drip  [--interval SECONDS]   INCR, then one byte each time a part is taken,
                                                      SECONDS later, and never the empty part that ends it
    hostile_clipboard.py flood [--chunk BYTES]        INCR, then a part of BYTES at once each time a part
                                                      is taken, and never the end
    hostile_clipboard.py huge  [--bytes BYTES]        one plain property of BYTES, however long

What it does is printed one line at a time (its log, when the desktop starts it):

    owner WINDOW                      it owns the clipboard
    request REQUESTOR TARGET          a program asked for TARGET (an atom's name)
    incr REQUESTOR                    the header that announces parts was put on the requestor's window
    part REQUESTOR COUNT TOTAL        part COUNT was put there, TOTAL bytes so far
    plain REQUESTOR BYTES delivered   the whole property was written and the requestor told of it
    plain REQUESTOR BYTES gone        the requestor's window went before it could be told
    gone REQUESTOR                    the window that asked for the text was destroyed
    lost                              another program took the clipboard; the owner then ends

It speaks X through libxcb with ctypes, so that it needs nothing beyond what the program itself uses.
"""

import argparse
import ctypes
import select
import struct
import sys
import time

xcb = ctypes.CDLL("libxcb.so.1")
libc = ctypes.CDLL(None)


class Cookie(ctypes.Structure):
    _fields_ = [("sequence", ctypes.c_uint)]


class ScreenIterator(ctypes.Structure):
    _fields_ = [("data", ctypes.c_void_p), ("rem", ctypes.c_int), ("index", ctypes.c_int)]


class AtomReply(ctypes.Structure):
    _fields_ = [("response_type", ctypes.c_uint8), ("pad0", ctypes.c_uint8), ("sequence", ctypes.c_uint16),
                ("length", ctypes.c_uint32), ("atom", ctypes.c_uint32)]


class OwnerReply(ctypes.Structure):
    _fields_ = [("response_type", ctypes.c_uint8), ("pad0", ctypes.c_uint8), ("sequence", ctypes.c_uint16),
                ("length", ctypes.c_uint32), ("owner", ctypes.c_uint32)]


class NameReply(ctypes.Structure):
    _fields_ = [("response_type", ctypes.c_uint8), ("pad0", ctypes.c_uint8), ("sequence", ctypes.c_uint16),
                ("length", ctypes.c_uint32), ("name_len", ctypes.c_uint16)]


def _declare(name, restype, *argtypes):
    function = getattr(xcb, name)
    function.restype = restype
    function.argtypes = list(argtypes)
    return function


c_void_p, c_uint8, c_uint16, c_uint32, c_int16 = (ctypes.c_void_p, ctypes.c_uint8, ctypes.c_uint16,
                                                  ctypes.c_uint32, ctypes.c_int16)
xcb_connect = _declare("xcb_connect", c_void_p, ctypes.c_char_p, ctypes.POINTER(ctypes.c_int))
xcb_connection_has_error = _declare("xcb_connection_has_error", ctypes.c_int, c_void_p)
xcb_get_setup = _declare("xcb_get_setup", c_void_p, c_void_p)
xcb_setup_roots_iterator = _declare("xcb_setup_roots_iterator", ScreenIterator, c_void_p)
xcb_generate_id = _declare("xcb_generate_id", c_uint32, c_void_p)
xcb_get_file_descriptor = _declare("xcb_get_file_descriptor", ctypes.c_int, c_void_p)
xcb_get_maximum_request_length = _declare("xcb_get_maximum_request_length", c_uint32, c_void_p)
xcb_flush = _declare("xcb_flush", ctypes.c_int, c_void_p)
xcb_poll_for_event = _declare("xcb_poll_for_event", c_void_p, c_void_p)
xcb_intern_atom = _declare("xcb_intern_atom", Cookie, c_void_p, c_uint8, c_uint16, ctypes.c_char_p)
xcb_intern_atom_reply = _declare("xcb_intern_atom_reply", ctypes.POINTER(AtomReply), c_void_p, Cookie, c_void_p)
xcb_get_atom_name = _declare("xcb_get_atom_name", Cookie, c_void_p, c_uint32)
xcb_get_atom_name_reply = _declare("xcb_get_atom_name_reply", ctypes.POINTER(NameReply), c_void_p, Cookie,
                                   c_void_p)
xcb_create_window = _declare("xcb_create_window", Cookie, c_void_p, c_uint8, c_uint32, c_uint32, c_int16, c_int16,
                             c_uint16, c_uint16, c_uint16, c_uint16, c_uint32, c_uint32, c_void_p)
xcb_change_window_attributes = _declare("xcb_change_window_attributes", Cookie, c_void_p, c_uint32, c_uint32,
                                        c_void_p)
xcb_set_selection_owner = _declare("xcb_set_selection_owner", Cookie, c_void_p, c_uint32, c_uint32, c_uint32)
xcb_get_selection_owner = _declare("xcb_get_selection_owner", Cookie, c_void_p, c_uint32)
xcb_get_selection_owner_reply = _declare("xcb_get_selection_owner_reply", ctypes.POINTER(OwnerReply), c_void_p,
                                         Cookie, c_void_p)
xcb_change_property = _declare("xcb_change_property", Cookie, c_void_p, c_uint8, c_uint32, c_uint32, c_uint32,
                               c_uint8, c_uint32, c_void_p)
xcb_send_event_checked = _declare("xcb_send_event_checked", Cookie, c_void_p, c_uint8, c_uint32, c_uint32,
                                  ctypes.c_char_p)
xcb_send_event = _declare("xcb_send_event", Cookie, c_void_p, c_uint8, c_uint32, c_uint32, ctypes.c_char_p)
xcb_request_check = _declare("xcb_request_check", c_void_p, c_void_p, Cookie)
libc.free.argtypes = [c_void_p]
libc.free.restype = None

PROP_MODE_REPLACE, PROP_MODE_APPEND = 0, 2
ATOM_ATOM, ATOM_STRING = 4, 31
WINDOW_CLASS_INPUT_ONLY = 2
CW_EVENT_MASK = 0x800
EVENT_MASK_STRUCTURE_NOTIFY, EVENT_MASK_PROPERTY_CHANGE = 0x20000, 0x400000
DESTROY_NOTIFY, PROPERTY_NOTIFY, SELECTION_CLEAR, SELECTION_REQUEST, SELECTION_NOTIFY = 17, 28, 29, 30, 31
PROPERTY_DELETE = 1


def say(*words):
    print(*words, flush=True)


class Owner:
    def __init__(self, mode, interval, chunk, size):
        self.mode, self.interval, self.chunk, self.size = mode, interval, chunk, size
        self.conn = xcb_connect(None, None)
        if not self.conn or xcb_connection_has_error(self.conn):
            sys.exit("no display")
        self.root = ctypes.c_uint32.from_address(xcb_setup_roots_iterator(xcb_get_setup(self.conn)).data).value
        self.clipboard, self.targets, self.incr, self.utf8 = (
            self.atom(name) for name in (b"CLIPBOARD", b"TARGETS", b"INCR", b"UTF8_STRING"))
        self.texts = {self.utf8, self.atom(b"text/plain;charset=utf-8"), ATOM_STRING, self.atom(b"TEXT")}
        # As much as the server takes in one request (with BIG-REQUESTS where it has it): it copies a
        # property whole at every append.
        self.most = max(4096, xcb_get_maximum_request_length(self.conn) * 4 - 64)
        self.transfers = {}  # (requestor, property) -> [parts sent, bytes sent, when the next part is due]
        self.watched = set()  # the windows that asked for the text and still exist
        self.window = xcb_generate_id(self.conn)
        xcb_create_window(self.conn, 0, self.window, self.root, -1, -1, 1, 1, 0, WINDOW_CLASS_INPUT_ONLY, 0, 0,
                          None)

    def atom(self, name):
        reply = xcb_intern_atom_reply(self.conn, xcb_intern_atom(self.conn, 0, len(name), name), None)
        value = reply.contents.atom
        libc.free(reply)
        return value

    def atom_name(self, atom):
        reply = xcb_get_atom_name_reply(self.conn, xcb_get_atom_name(self.conn, atom), None)
        if not reply:
            return str(atom)
        length = reply.contents.name_len
        name = ctypes.string_at(ctypes.addressof(reply.contents) + 32, length).decode("latin-1")
        libc.free(reply)
        return name

    def own(self):
        xcb_set_selection_owner(self.conn, self.window, self.clipboard, 0)
        reply = xcb_get_selection_owner_reply(self.conn, xcb_get_selection_owner(self.conn, self.clipboard), None)
        owner = reply.contents.owner if reply else 0
        libc.free(reply)
        if owner != self.window:
            sys.exit("the clipboard could not be taken")
        say("owner", self.window)

    def put(self, mode, requestor, prop, kind, fmt, data, units):
        buffer = ctypes.create_string_buffer(data, len(data)) if data else None
        xcb_change_property(self.conn, mode, requestor, prop, kind, fmt, units, buffer)

    def notify(self, request, prop, checked=False):
        time_, requestor, selection, target = request
        event = struct.pack("<BBHIIIII", SELECTION_NOTIFY, 0, 0, time_, requestor, selection, target, prop)
        event += b"\0" * (32 - len(event))
        if not checked:
            xcb_send_event(self.conn, 0, requestor, 0, event)
            return True
        error = xcb_request_check(self.conn, xcb_send_event_checked(self.conn, 0, requestor, 0, event))
        if error:
            libc.free(error)
            return False
        return True

    def answer(self, time_, requestor, selection, target, prop):
        prop = prop or target  # a requestor of old names no property
        request = (time_, requestor, selection, target)
        say("request", requestor, self.atom_name(target))
        if selection != self.clipboard:
            self.notify(request, 0)
        elif target == self.targets:
            offered = [self.targets] + sorted(self.texts)
            self.put(PROP_MODE_REPLACE, requestor, prop, ATOM_ATOM, 32, struct.pack(f"<{len(offered)}I", *offered),
                     len(offered))
            self.notify(request, prop)
        elif target not in self.texts:
            self.notify(request, 0)
        else:
            # The owner hears of each part taken, and of the window's end.
            mask = ctypes.c_uint32(EVENT_MASK_PROPERTY_CHANGE | EVENT_MASK_STRUCTURE_NOTIFY)
            xcb_change_window_attributes(self.conn, requestor, CW_EVENT_MASK, ctypes.byref(mask))
            self.watched.add(requestor)
            if self.mode == "huge":
                self.plain(request, prop)
                return
            # A small least size, so that the requestor starts taking parts.
            self.put(PROP_MODE_REPLACE, requestor, prop, self.incr, 32, struct.pack("<I", 1024), 1)
            self.notify(request, prop)
            self.transfers[(requestor, prop)] = [0, 0, None]
            say("incr", requestor)

    def plain(self, request, prop):
        requestor = request[1]
        block = b"h" * self.most
        written = 0
        while written < self.size:
            piece = block[:min(self.most, self.size - written)]
            self.put(PROP_MODE_REPLACE if written == 0 else PROP_MODE_APPEND, requestor, prop, self.utf8, 8, piece,
                     len(piece))
            written += len(piece)
        # The check waits for the server, so every piece is in before the requestor is told.
        delivered = self.notify(request, prop, checked=True)
        say("plain", requestor, written, "delivered" if delivered else "gone")

    def next_part(self, key):
        state = self.transfers[key]
        data = b"d" if self.mode == "drip" else b"f" * self.chunk
        self.put(PROP_MODE_REPLACE, key[0], key[1], self.utf8, 8, data, len(data))
        state[0] += 1
        state[1] += len(data)
        state[2] = None
        say("part", key[0], state[0], state[1])

    def taken(self, key):
        if self.mode == "drip":
            self.transfers[key][2] = time.monotonic() + self.interval
        else:
            self.next_part(key)

    def handle(self, data):
        kind = data[0] & 0x7F
        if kind == SELECTION_REQUEST:
            time_, _owner, requestor, selection, target, prop = struct.unpack_from("<6I", data, 4)
            self.answer(time_, requestor, selection, target, prop)
        elif kind == PROPERTY_NOTIFY:
            window, atom, _time, state = struct.unpack_from("<3IB", data, 4)
            if state == PROPERTY_DELETE and (window, atom) in self.transfers:
                self.taken((window, atom))
        elif kind == DESTROY_NOTIFY:
            window = struct.unpack_from("<2I", data, 4)[1]
            for key in [key for key in self.transfers if key[0] == window]:
                del self.transfers[key]
            if window in self.watched:
                self.watched.discard(window)
                say("gone", window)
        elif kind == SELECTION_CLEAR:
            say("lost")
            sys.exit(0)
        # Errors (a part put on a window that has just gone) change nothing: its DestroyNotify follows.

    def serve(self):
        fd = xcb_get_file_descriptor(self.conn)
        while True:
            xcb_flush(self.conn)
            if xcb_connection_has_error(self.conn):
                sys.exit("the display went away")
            due = [state[2] for state in self.transfers.values() if state[2] is not None]
            wait = max(0.0, min(due) - time.monotonic()) if due else None
            select.select([fd], [], [], wait)
            while True:
                event = xcb_poll_for_event(self.conn)
                if not event:
                    break
                data = ctypes.string_at(event, 32)
                libc.free(event)
                self.handle(data)
            now = time.monotonic()
            for key, state in list(self.transfers.items()):
                if state[2] is not None and state[2] <= now:
                    self.next_part(key)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("mode", choices=("drip", "flood", "huge"))
    parser.add_argument("--interval", type=float, default=0.3, help="seconds between drips")
    parser.add_argument("--chunk", type=int, default=4 << 20, help="bytes of each part of a flood")
    parser.add_argument("--bytes", type=int, default=512 << 20, help="bytes of the huge property")
    args = parser.parse_args()
    owner = Owner(args.mode, args.interval, args.chunk, args.bytes)
    owner.own()
    owner.serve()


if __name__ == "__main__":
    main()
