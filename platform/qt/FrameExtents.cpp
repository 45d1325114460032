#include "platform/qt/FrameExtents.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace fennelpad::qt {

namespace {

// The window manager usually answers within a millisecond or two, and start-up waits for it.
constexpr auto kAnswerTimeout = std::chrono::milliseconds(500);

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

Reply<xcb_get_property_reply_t> property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name,
                                         xcb_atom_t type, std::uint32_t length) {
    return Reply<xcb_get_property_reply_t>(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, name, type, 0, length), nullptr));
}

// Waits on `connection` until the window's property `name` changes; false once `deadline` has passed or the
// connection broke.
bool waitForPropertyChange(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name,
                           std::chrono::steady_clock::time_point deadline) {
    pollfd descriptor{xcb_get_file_descriptor(connection), POLLIN, 0};
    for (;;) {
        while (const Reply<xcb_generic_event_t> event{xcb_poll_for_event(connection)}) {
            if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) continue;
            const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
            if (change->window == window && change->atom == name) return true;
        }
        if (xcb_connection_has_error(connection)) return false;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        ::poll(&descriptor, 1, static_cast<int>(left.count()) + 1);
    }
}

bool offered(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t request) {
    const auto supported = property(connection, root, atom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 4096);
    if (!supported || supported->format != 32) return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(supported.get()));
    const int count = xcb_get_property_value_length(supported.get()) / 4;
    for (int i = 0; i < count; ++i)
        if (atoms[i] == request) return true;
    return false;
}

}  // namespace

std::optional<QMargins> requestFrameExtents(Qt::WindowFlags flags, QSize fixedSize) {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return std::nullopt;
    xcb_connection_t* connection = x11->connection();
    QWidget standIn(nullptr, flags);
    // Its size hints say so before the window manager reads them.
    if (fixedSize.isValid()) standIn.setFixedSize(fixedSize);
    const auto id = static_cast<xcb_window_t>(standIn.winId());
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen) return std::nullopt;

    const xcb_atom_t request = atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = atom(connection, "_NET_FRAME_EXTENTS");
    if (request == XCB_ATOM_NONE || extents == XCB_ATOM_NONE || !offered(connection, screen->root, request))
        return std::nullopt;

    // The answer is a property on the window, heard on a connection of this function's own: the toolkit
    // reads its connection's events on a thread of its own. The connection listens before the request goes.
    xcb_connection_t* listener = xcb_connect(nullptr, nullptr);
    const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> owned(listener, xcb_disconnect);
    if (xcb_connection_has_error(listener)) return std::nullopt;
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    std::free(
        xcb_request_check(listener, xcb_change_window_attributes_checked(listener, id, XCB_CW_EVENT_MASK, &mask)));

    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = request;
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);

    // Left, right, top, bottom.
    const auto deadline = std::chrono::steady_clock::now() + kAnswerTimeout;
    for (;;) {
        const auto reply = property(listener, id, extents, XCB_ATOM_CARDINAL, 4);
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) == 16) {
            const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
            return QMargins(static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]),
                            static_cast<int>(v[3]));
        }
        if (!waitForPropertyChange(listener, id, extents, deadline)) return std::nullopt;
    }
}

}  // namespace fennelpad::qt
