// A clipboard owner for the clipboard tests, well-behaved or hostile as its arguments say. It takes the
// CLIPBOARD selection on $DISPLAY, prints "ready" once it holds it, and then serves every request until
// it is ended. For each transfer in parts it prints "sent N" when it has written the last, empty part,
// or "gone N" when the reader's window went away first; N counts the bytes of text written so far.
//
//   --text BYTES     the text, as given
//   --fill N         N bytes of letters instead
//   --targets LIST   what TARGETS lists, of utf8, plain (text/plain;charset=utf-8) and string
//                    (default utf8); "refuse" refuses TARGETS altogether
//   --chunk N        sends the text in parts of N bytes (INCR); 0, the default, in one property
//   --hint N         the size the INCR header announces (default: the text's own)
//   --every MS       waits MS milliseconds before each part: an owner that drips
//   --endless        parts without end
#include <xcb/xcb.h>

#include <poll.h>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// xcb hands out replies and events as malloc memory, which must go back through free, not delete.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using Owned = std::unique_ptr<T, FreeDeleter>;

// Waits for the server's answer. The 0 asks it to create the atom if it does not exist yet; a
// failed request gives XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    const Owned<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

struct Options {
    std::string text;
    std::vector<std::string> targets{"utf8"};
    bool refuseTargets = false;
    std::size_t chunk = 0;
    std::optional<std::uint32_t> hint;
    std::chrono::milliseconds every{0};
    bool endless = false;
};

// Every flag but --endless takes the argument after it, so a flag standing last without its value
// gives nullopt, as an unknown flag does. A value that is not a number reads as 0.
std::optional<Options> parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--endless") {
            o.endless = true;
            continue;
        }
        if (i + 1 == argc) return std::nullopt;
        const char* value = argv[++i];
        if (flag == "--text") {
            o.text = value;
        } else if (flag == "--fill") {
            o.text.resize(std::strtoull(value, nullptr, 10));
            for (std::size_t k = 0; k < o.text.size(); ++k) o.text[k] = static_cast<char>('a' + k % 26);
        } else if (flag == "--targets") {
            o.targets.clear();
            o.refuseTargets = std::strcmp(value, "refuse") == 0;
            // Splits at the commas and keeps the order: "string,utf8" gives string, then utf8. A
            // comma at the end adds no empty name, because the loop stops at the terminator. For
            // "refuse" the list stays empty.
            for (const char* p = value; !o.refuseTargets && *p;) {
                const char* end = std::strchr(p, ',');
                o.targets.emplace_back(p, end ? end : p + std::strlen(p));
                p = end ? end + 1 : p + std::strlen(p);
            }
        } else if (flag == "--chunk") {
            o.chunk = std::strtoull(value, nullptr, 10);
        } else if (flag == "--hint") {
            o.hint = static_cast<std::uint32_t>(std::strtoul(value, nullptr, 10));
        } else if (flag == "--every") {
            o.every = std::chrono::milliseconds(std::strtol(value, nullptr, 10));
        } else {
            return std::nullopt;
        }
    }
    // Only a transfer in parts can go on without end; with a chunk of 0 the text would go out in
    // one property.
    if (o.endless && o.chunk == 0) o.chunk = 64 * 1024;
    return o;
}

// One transfer in parts to one reader's window.
struct Incr {
    xcb_atom_t property = XCB_ATOM_NONE;
    xcb_atom_t type = XCB_ATOM_NONE;
    // Also the offset in the text where the next part starts, unless the parts are endless.
    std::size_t sent = 0;
    bool waitingForDelete = true;  // the header or the last part is still on the reader's window
    // Set once the reader has deleted the previous part, and empty while that deletion is awaited.
    std::optional<Clock::time_point> due;
    bool last = false;  // the empty part has been written
};

// Serves the selection from a single-threaded loop. A request is answered at once, either with the
// whole text or with an INCR header that opens an entry in transfers_. From then on the reader
// sets the pace: its deletion of the property makes the next part due, sendDueChunks writes that
// part, and the transfer waits for a deletion again. It ends when the empty part is deleted or the
// reader's window is gone.
class Owner {
public:
    Owner(xcb_connection_t* c, const Options& o) : c_(c), o_(o) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        // The window is never mapped; it exists to hold the selection and receive the requests.
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        clipboard_ = atom(c_, "CLIPBOARD");
        targets_ = atom(c_, "TARGETS");
        incr_ = atom(c_, "INCR");
        named_ = {{"utf8", atom(c_, "UTF8_STRING")},
                  {"plain", atom(c_, "text/plain;charset=utf-8")},
                  {"string", XCB_ATOM_STRING}};
        // at() throws for a name other than the three above.
        for (const std::string& t : o_.targets) offered_.push_back(named_.at(t));
    }

    // Taking a selection has no reply of its own, so the server is asked afterwards who holds it.
    bool own() {
        xcb_set_selection_owner(c_, window_, clipboard_, XCB_CURRENT_TIME);
        const Owned<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, clipboard_), nullptr));
        return owner && owner->owner == window_;
    }

    int run() {
        for (;;) {
            // The queue is emptied before sleeping, since poll sees only the socket and would not
            // wake for events xcb has already read from it.
            while (xcb_generic_event_t* raw = xcb_poll_for_event(c_)) {
                const Owned<xcb_generic_event_t> event(raw);
                handle(event.get());
            }
            if (xcb_connection_has_error(c_)) return 1;
            sendDueChunks();
            // Requests wait in xcb's buffer until flushed; sleeping without this could leave the
            // reader waiting for a part.
            xcb_flush(c_);
            pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
            ::poll(&fd, 1, timeout());
        }
    }

private:
    void handle(const xcb_generic_event_t* e) {
        // The top bit only marks events that another client sent, so it is masked off.
        switch (e->response_type & 0x7F) {
            case 0: {  // an error: a write to a reader's window that is gone
                const auto* error = reinterpret_cast<const xcb_generic_error_t*>(e);
                if (error->error_code == XCB_WINDOW) gone(error->resource_id);
                break;
            }
            case XCB_SELECTION_REQUEST: request(reinterpret_cast<const xcb_selection_request_event_t*>(e)); break;
            case XCB_PROPERTY_NOTIFY: {
                const auto* notice = reinterpret_cast<const xcb_property_notify_event_t*>(e);
                const auto found = transfers_.find(notice->window);
                // The owner's own writes raise notices too, with the state for a new value. Only a
                // deletion of the transfer's property moves it on.
                if (found == transfers_.end() || notice->atom != found->second.property ||
                    notice->state != XCB_PROPERTY_DELETE || !found->second.waitingForDelete)
                    break;
                Incr& t = found->second;
                t.waitingForDelete = false;
                if (t.last) {
                    std::printf("sent %zu\n", t.sent);
                    std::fflush(stdout);
                    transfers_.erase(found);
                    break;
                }
                // Without --every this is already due when run() reaches sendDueChunks in the same
                // pass.
                t.due = Clock::now() + o_.every;
                break;
            }
            case XCB_DESTROY_NOTIFY: gone(reinterpret_cast<const xcb_destroy_notify_event_t*>(e)->window); break;
            default: break;
        }
    }

    // A vanished window can show up both as a destroy notice and as a write error. The first one
    // removes the entry, so the second prints nothing.
    void gone(xcb_window_t reader) {
        const auto found = transfers_.find(reader);
        if (found == transfers_.end()) return;
        std::printf("gone %zu\n", found->second.sent);
        std::fflush(stdout);
        transfers_.erase(found);
    }

    void request(const xcb_selection_request_event_t* r) {
        // Older clients may name no property; the target's atom then serves as the property.
        xcb_atom_t property = r->property == XCB_ATOM_NONE ? r->target : r->property;
        if (r->target == targets_ && !o_.refuseTargets) {
            std::vector<xcb_atom_t> list{targets_};
            list.insert(list.end(), offered_.begin(), offered_.end());
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r->requestor, property, XCB_ATOM_ATOM, 32,
                                static_cast<std::uint32_t>(list.size()), list.data());
        } else if (std::find(offered_.begin(), offered_.end(), r->target) != offered_.end() ||
                   (o_.refuseTargets && r->target == named_.at("utf8"))) {
            if (o_.chunk > 0) {
                const std::uint32_t size = o_.hint.value_or(static_cast<std::uint32_t>(o_.text.size()));
                const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                // Selected before the header is written, or the reader's deletion of it could be
                // missed. Event masks are kept per client, so the reader's own selection is
                // untouched.
                xcb_change_window_attributes(c_, r->requestor, XCB_CW_EVENT_MASK, &events);
                xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r->requestor, property, incr_, 32, 1, &size);
                Incr& t = transfers_[r->requestor];
                // One transfer per window: a new request from the same window drops an unfinished
                // one without a report.
                t = Incr{};
                t.property = property;
                t.type = r->target;
            } else {
                writeWhole(r->requestor, property, r->target);
            }
        } else {
            // A notify without a property tells the reader that the request was refused.
            property = XCB_ATOM_NONE;
        }
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = r->time;
        notify.requestor = r->requestor;
        notify.selection = r->selection;
        notify.target = r->target;
        notify.property = property;
        // Sent after the property is written, because the reader may fetch it as soon as this
        // arrives.
        xcb_send_event(c_, 0, r->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    }

    // In pieces, so that no request exceeds what the server takes at once.
    void writeWhole(xcb_window_t reader, xcb_atom_t property, xcb_atom_t type) {
        constexpr std::size_t kPiece = 1 << 20;
        std::size_t at = 0;
        // The body runs at least once, so an empty text still leaves an empty property. A text of
        // 2.5 MiB takes three requests: one replaces, two append.
        do {
            const std::size_t n = std::min(kPiece, o_.text.size() - at);
            xcb_change_property(c_, at == 0 ? XCB_PROP_MODE_REPLACE : XCB_PROP_MODE_APPEND, reader, property, type, 8,
                                static_cast<std::uint32_t>(n), o_.text.data() + at);
            at += n;
        } while (at < o_.text.size());
    }

    void sendDueChunks() {
        const auto now = Clock::now();
        for (auto& [reader, t] : transfers_) {
            if (!t.due || *t.due > now) continue;
            t.due.reset();
            std::size_t n = 0;
            if (o_.endless) {
                n = o_.chunk;
                if (part_.size() != n) part_.assign(n, 'x');
                xcb_change_property(c_, XCB_PROP_MODE_REPLACE, reader, t.property, t.type, 8,
                                    static_cast<std::uint32_t>(n), part_.data());
            } else {
                // Ten bytes in chunks of 4 go out as 4, 4, 2 and 0. The empty part marks the end
                // for the reader and sets last.
                n = std::min(o_.chunk, o_.text.size() - t.sent);
                xcb_change_property(c_, XCB_PROP_MODE_REPLACE, reader, t.property, t.type, 8,
                                    static_cast<std::uint32_t>(n), o_.text.data() + t.sent);
                t.last = n == 0;
            }
            t.sent += n;
            t.waitingForDelete = true;
        }
    }

    // Until the next part is due; for ever when none is.
    int timeout() const {
        std::optional<Clock::time_point> next;
        for (const auto& [reader, t] : transfers_)
            if (t.due && (!next || *t.due < *next)) next = t.due;
        if (!next) return -1;
        // Rounded up, so that 0.4 ms left waits 1 ms instead of spinning on a timeout of 0.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now()).count();
        // A part already overdue gives 0, since a negative timeout would make poll wait without
        // end.
        return static_cast<int>(std::max<decltype(left)>(left, 0));
    }

    xcb_connection_t* c_;
    // A reference, so the options must outlive the owner; main holds both.
    const Options& o_;
    xcb_window_t window_ = 0;
    xcb_atom_t clipboard_ = 0, targets_ = 0, incr_ = 0;
    std::map<std::string, xcb_atom_t> named_;
    std::vector<xcb_atom_t> offered_;
    std::map<xcb_window_t, Incr> transfers_;
    std::string part_;
};

}  // namespace

// Exits with 2 for bad arguments and 1 when the display or the clipboard cannot be had, or the
// connection breaks later.
int main(int argc, char** argv) {
    const std::optional<Options> options = parse(argc, argv);
    if (!options) {
        std::fprintf(stderr, "qt_clipboard_owner: unknown arguments\n");
        return 2;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "qt_clipboard_owner: no display\n");
        return 1;
    }
    Owner owner(c, *options);
    if (!owner.own()) {
        std::fprintf(stderr, "qt_clipboard_owner: the clipboard was not taken\n");
        return 1;
    }
    std::printf("ready\n");
    // Output to a pipe is buffered, so without the flush a program waiting for "ready" would not
    // see it.
    std::fflush(stdout);
    const int status = owner.run();
    xcb_disconnect(c);
    return status;
}
