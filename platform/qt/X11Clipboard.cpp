#include "platform/qt/X11Clipboard.h"

#include <QByteArray>

#include <xcb/xcb.h>

#include <poll.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace fennelpad::qt {

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using Owned = std::unique_ptr<T, FreeDeleter>;

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const Owned<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

}  // namespace

struct X11Clipboard::Atoms {
    explicit Atoms(xcb_connection_t* connection)
        : clipboard(atom(connection, "CLIPBOARD")),
          targets(atom(connection, "TARGETS")),
          incr(atom(connection, "INCR")),
          utf8(atom(connection, "UTF8_STRING")),
          plainUtf8(atom(connection, "text/plain;charset=utf-8")),
          property(atom(connection, "FENNELPAD_CLIPBOARD")) {}
    xcb_atom_t clipboard, targets, incr, utf8, plainUtf8, property;
};

namespace {

using Atoms = X11Clipboard::Atoms;
using Clock = std::chrono::steady_clock;

// One read: the events of the reader's window until an answer comes or the time is up.
class Transfer {
public:
    Transfer(xcb_connection_t* connection, xcb_window_t window, const Atoms& atoms, std::chrono::milliseconds patience)
        : connection_(connection),
          window_(window),
          atoms_(atoms),
          patience_(patience),
          deadline_(Clock::now() + patience) {}

    QString text() {
        // A server time stamp for the requests, from the property notice of a change that adds nothing.
        xcb_change_property(connection_, XCB_PROP_MODE_APPEND, window_, atoms_.property, XCB_ATOM_STRING, 8, 0,
                            nullptr);
        xcb_flush(connection_);
        const Owned<xcb_generic_event_t> stamp =
            waitFor([this](const xcb_generic_event_t* e) { return propertyNotice(e, XCB_PROPERTY_NEW_VALUE); });
        if (!stamp) return QString();
        time_ = reinterpret_cast<const xcb_property_notify_event_t*>(stamp.get())->time;
        xcb_delete_property(connection_, window_, atoms_.property);

        const Owned<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
            connection_, xcb_get_selection_owner(connection_, atoms_.clipboard), nullptr));
        if (!owner || owner->owner == XCB_WINDOW_NONE) return QString();

        xcb_atom_t target = XCB_ATOM_NONE;
        if (const auto offered = convert(atoms_.targets)) {
            const auto* first = reinterpret_cast<const xcb_atom_t*>(offered->constData());
            const auto* last = first + static_cast<std::size_t>(offered->size()) / sizeof(xcb_atom_t);
            // Text as UTF-8 where the owner has it, as Latin-1 where that is all it has.
            for (const xcb_atom_t wanted : {atoms_.utf8, atoms_.plainUtf8, xcb_atom_t{XCB_ATOM_STRING}}) {
                if (std::find(first, last, wanted) != last) {
                    target = wanted;
                    break;
                }
            }
            if (target == XCB_ATOM_NONE) return QString();
        } else if (timedOut_) {
            return QString();
        } else {
            // An owner that lists nothing may still give text.
            target = atoms_.utf8;
        }
        const auto bytes = convert(target);
        if (!bytes) return QString();
        return target == XCB_ATOM_STRING ? QString::fromLatin1(*bytes) : QString::fromUtf8(*bytes);
    }

private:
    bool propertyNotice(const xcb_generic_event_t* e, std::uint8_t state) const {
        if ((e->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
        const auto* notice = reinterpret_cast<const xcb_property_notify_event_t*>(e);
        return notice->window == window_ && notice->atom == atoms_.property && notice->state == state;
    }

    // The first event that `wanted` accepts, or nothing once the deadline has passed.
    template <class Wanted>
    Owned<xcb_generic_event_t> waitFor(Wanted wanted) {
        for (;;) {
            while (xcb_generic_event_t* raw = xcb_poll_for_event(connection_)) {
                Owned<xcb_generic_event_t> event(raw);
                if (wanted(event.get())) return event;
            }
            if (xcb_connection_has_error(connection_)) return nullptr;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
            if (left.count() <= 0) {
                timedOut_ = true;
                return nullptr;
            }
            pollfd descriptor{xcb_get_file_descriptor(connection_), POLLIN, 0};
            ::poll(&descriptor, 1, static_cast<int>(left.count()) + 1);
        }
    }

    // What the owner gives for the target: nothing when it refused or did not answer in time.
    std::optional<QByteArray> convert(xcb_atom_t target) {
        xcb_convert_selection(connection_, window_, atoms_.clipboard, target, atoms_.property, time_);
        xcb_flush(connection_);
        const Owned<xcb_generic_event_t> answer = waitFor([&](const xcb_generic_event_t* e) {
            if ((e->response_type & 0x7F) != XCB_SELECTION_NOTIFY) return false;
            const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(e);
            // A late answer to an earlier request has that request's time stamp.
            return notify->requestor == window_ && notify->selection == atoms_.clipboard && notify->target == target &&
                   (notify->time == time_ || notify->time == XCB_CURRENT_TIME);
        });
        if (!answer) return std::nullopt;
        if (reinterpret_cast<const xcb_selection_notify_event_t*>(answer.get())->property == XCB_ATOM_NONE)
            return std::nullopt;

        xcb_atom_t type = XCB_ATOM_NONE;
        std::optional<QByteArray> value = take(type);
        if (!value || type != atoms_.incr) return value;

        // A long text comes in parts, each one a new value of the property; an empty part ends it.
        QByteArray whole;
        for (;;) {
            deadline_ = Clock::now() + patience_;
            const auto next = [this](const xcb_generic_event_t* e) {
                return propertyNotice(e, XCB_PROPERTY_NEW_VALUE);
            };
            if (!waitFor(next)) return std::nullopt;
            const std::optional<QByteArray> part = take(type);
            if (!part) return std::nullopt;
            if (part->isEmpty()) return whole;
            whole += *part;
        }
    }

    // Reads the property whole and deletes it, which also asks the owner for the next part.
    std::optional<QByteArray> take(xcb_atom_t& type) {
        const Owned<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 1, window_, atoms_.property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0x1FFFFFFF),
            nullptr));
        if (!reply) return std::nullopt;
        type = reply->type;
        const int length = xcb_get_property_value_length(reply.get());
        return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
    }

    xcb_connection_t* connection_;
    xcb_window_t window_;
    const Atoms& atoms_;
    std::chrono::milliseconds patience_;
    Clock::time_point deadline_;
    xcb_timestamp_t time_ = XCB_CURRENT_TIME;
    bool timedOut_ = false;
};

}  // namespace

X11Clipboard::X11Clipboard(std::chrono::milliseconds patience) : patience_(patience) {}

X11Clipboard::~X11Clipboard() { disconnect(); }

void X11Clipboard::disconnect() {
    atoms_.reset();
    if (connection_) xcb_disconnect(connection_);
    connection_ = nullptr;
}

bool X11Clipboard::connect() {
    if (connection_ && !xcb_connection_has_error(connection_)) return true;
    disconnect();
    if (failed_) return false;
    int screenNumber = 0;
    connection_ = xcb_connect(nullptr, &screenNumber);
    xcb_screen_iterator_t screens{};
    if (!xcb_connection_has_error(connection_)) {
        screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
    }
    if (xcb_connection_has_error(connection_) || !screens.rem) {
        disconnect();
        failed_ = true;
        return false;
    }
    atoms_ = std::make_unique<Atoms>(connection_);
    window_ = xcb_generate_id(connection_);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screens.data->root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    xcb_flush(connection_);
    return true;
}

std::optional<QString> X11Clipboard::text() {
    if (!connect()) return std::nullopt;
    Transfer transfer(connection_, window_, *atoms_, patience_);
    return transfer.text();
}

}  // namespace fennelpad::qt
