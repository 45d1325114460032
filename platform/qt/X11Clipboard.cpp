#include "platform/qt/X11Clipboard.h"

#include "platform/posix/Memory.h"

#include <QByteArray>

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

// A text costs the program about this many bytes of memory for each byte the owner sends, as it does for
// each byte of a file opened (documents/OpenText.cpp): the bytes, the UTF-16 text, the CR LF copy and the
// text box's own.
constexpr std::uint64_t kMemoryPerTextByte = 12;

// The longest property value one request may ask for, in bytes.
constexpr std::uint64_t kMostPropertyBytes = std::uint64_t{0x1FFFFFFF} * 4;

// A list of targets longer than this is not an owner's (a few dozen atoms are).
constexpr std::uint64_t kMostTargetsBytes = 4096 * sizeof(xcb_atom_t);

// One reading, on a window of its own: its requests, and the events of that window until the text has
// come, the limit is passed or the time is up. When it ends, so does the window, so that an owner still
// sending has nowhere to put the rest and the next reading sees nothing of this one.
class Transfer {
public:
    Transfer(xcb_connection_t* connection, xcb_window_t root, const Atoms& atoms, std::chrono::milliseconds patience,
             std::uint64_t maxBytes)
        : connection_(connection),
          window_(xcb_generate_id(connection)),
          atoms_(atoms),
          maxBytes_(maxBytes),
          deadline_(Clock::now() + patience) {
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, root, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    }

    // The window takes its property with it, without the notice of a deletion that would ask an owner
    // still sending for another part; what the owner sends after is refused by the server.
    ~Transfer() {
        xcb_destroy_window(connection_, window_);
        xcb_flush(connection_);
    }

    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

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
        if (const auto offered = convert(atoms_.targets, kMostTargetsBytes)) {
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
        } else if (abandoned_) {
            return QString();
        } else {
            // An owner that lists nothing may still give text.
            target = atoms_.utf8;
        }
        const auto bytes = convert(target, maxBytes_);
        if (!bytes) return QString();
        return target == XCB_ATOM_STRING ? QString::fromLatin1(*bytes) : QString::fromUtf8(*bytes);
    }

private:
    bool propertyNotice(const xcb_generic_event_t* e, std::uint8_t state) const {
        if ((e->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
        const auto* notice = reinterpret_cast<const xcb_property_notify_event_t*>(e);
        return notice->window == window_ && notice->atom == atoms_.property && notice->state == state;
    }

    // The first event that `wanted` accepts, or nothing once the deadline has passed, also while other
    // events keep coming.
    template <class Wanted>
    Owned<xcb_generic_event_t> waitFor(Wanted wanted) {
        for (;;) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now());
            if (left.count() <= 0 || xcb_connection_has_error(connection_)) {
                abandoned_ = true;
                return nullptr;
            }
            if (xcb_generic_event_t* raw = xcb_poll_for_event(connection_)) {
                Owned<xcb_generic_event_t> event(raw);
                if (wanted(event.get())) return event;
                continue;
            }
            pollfd descriptor{xcb_get_file_descriptor(connection_), POLLIN, 0};
            ::poll(&descriptor, 1, static_cast<int>(std::min<decltype(left.count())>(left.count(), 60'000)));
        }
    }

    // What the owner gives for the target: nothing when it refused, did not give it all in time, or gave
    // more than `maxBytes`.
    std::optional<QByteArray> convert(xcb_atom_t target, std::uint64_t maxBytes) {
        xcb_convert_selection(connection_, window_, atoms_.clipboard, target, atoms_.property, time_);
        xcb_flush(connection_);
        // Answers to earlier readings went to their own windows.
        const Owned<xcb_generic_event_t> answer = waitFor([&](const xcb_generic_event_t* e) {
            if ((e->response_type & 0x7F) != XCB_SELECTION_NOTIFY) return false;
            const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(e);
            return notify->requestor == window_ && notify->selection == atoms_.clipboard && notify->target == target;
        });
        if (!answer) return std::nullopt;
        if (reinterpret_cast<const xcb_selection_notify_event_t*>(answer.get())->property == XCB_ATOM_NONE)
            return std::nullopt;

        // Room for the four bytes of a header announcing parts, whatever the limit.
        xcb_atom_t type = XCB_ATOM_NONE;
        std::optional<QByteArray> value = take(type, std::max<std::uint64_t>(maxBytes, 4));
        if (!value) return std::nullopt;
        if (type != atoms_.incr) return fits(value->size(), maxBytes) ? value : std::nullopt;

        // A long text comes in parts, each one a new value of the property; an empty part ends it. The
        // header holds the least the whole will be.
        std::uint32_t least = 0;
        if (value->size() >= 4) std::memcpy(&least, value->constData(), sizeof least);
        if (!fits(least, maxBytes)) return std::nullopt;
        QByteArray whole;
        const auto next = [this](const xcb_generic_event_t* e) { return propertyNotice(e, XCB_PROPERTY_NEW_VALUE); };
        for (;;) {
            if (!waitFor(next)) return std::nullopt;
            const std::optional<QByteArray> part = take(type, maxBytes - static_cast<std::uint64_t>(whole.size()));
            if (!part) return std::nullopt;
            if (part->isEmpty()) return whole;
            whole += *part;
        }
    }

    bool fits(std::uint64_t size, std::uint64_t maxBytes) {
        if (size <= maxBytes) return true;
        abandoned_ = true;
        return false;
    }

    // Reads the property and deletes it, which also asks the owner for the next part; nothing when it
    // holds more than `room` bytes, which are then left unread.
    std::optional<QByteArray> take(xcb_atom_t& type, std::uint64_t room) {
        const std::uint64_t words = std::min(room, kMostPropertyBytes - 4) / 4 + 1;
        const Owned<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(connection_,
                                   xcb_get_property(connection_, 1, window_, atoms_.property, XCB_GET_PROPERTY_TYPE_ANY,
                                                    0, static_cast<std::uint32_t>(words)),
                                   nullptr));
        if (!reply) return std::nullopt;
        type = reply->type;
        const int length = xcb_get_property_value_length(reply.get());
        if (reply->bytes_after > 0 || static_cast<std::uint64_t>(length) > room) {
            abandoned_ = true;
            return std::nullopt;
        }
        return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
    }

    xcb_connection_t* connection_;
    xcb_window_t window_;
    const Atoms& atoms_;
    std::uint64_t maxBytes_;
    Clock::time_point deadline_;
    xcb_timestamp_t time_ = XCB_CURRENT_TIME;
    bool abandoned_ = false;  // the time is up, the text is too long or the connection broke
};

}  // namespace

X11Clipboard::X11Clipboard(std::chrono::milliseconds patience, std::optional<std::uint64_t> maxBytes)
    : patience_(patience), maxBytes_(maxBytes) {}

X11Clipboard::~X11Clipboard() { disconnect(); }

std::uint64_t X11Clipboard::maxBytes() const {
    if (maxBytes_) return *maxBytes_;
    return std::min(kDefaultMaxBytes, posix::memoryAvailable() / kMemoryPerTextByte);
}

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
    root_ = screens.data->root;
    return true;
}

std::optional<QString> X11Clipboard::text() {
    if (!connect()) return std::nullopt;
    Transfer transfer(connection_, root_, *atoms_, patience_, maxBytes());
    return transfer.text();
}

}  // namespace fennelpad::qt
