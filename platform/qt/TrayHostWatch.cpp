#include "platform/qt/TrayHostWatch.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <string>

namespace fennelpad::qt {

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const char* const kTouched = "fennelpadTouched";
// The longest the first look at a watcher waits for its answer; Qt's own look waits as long as D-Bus lets it.
constexpr int kWatcherPatienceMs = 5000;

bool onX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

bool onWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

}  // namespace

// The owner of the XEmbed tray selection, on a connection of the watch's own, so that the root window's
// events it asks for change nothing for Qt's connection.
class TrayHostWatch::X11 {
public:
    X11(QObject* context, std::function<void()> seen) : seen_(std::move(seen)) {
        if (!onX11()) return;
        int screen = 0;
        connection_ = xcb_connect(nullptr, &screen);
        if (xcb_connection_has_error(connection_)) {
            disconnect();
            return;
        }
        xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (int i = 0; i < screen && roots.rem > 0; ++i) xcb_screen_next(&roots);
        if (roots.rem == 0) {
            disconnect();
            return;
        }
        root_ = roots.data->root;
        selection_ = atom("_NET_SYSTEM_TRAY_S" + std::to_string(screen));
        manager_ = atom("MANAGER");
        // A tray that takes the selection says so to the root window's structure listeners.
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        follow();
        notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, context, [this] { readEvents(); });
    }
    ~X11() { disconnect(); }

    // The owner as last seen.
    bool owned() const { return owner_ != XCB_NONE; }

    // Asks the server now. Events read on the way wait in the connection for readEvents.
    void refresh() {
        if (connection_) follow();
    }

    // The events that arrived: a new owner's MANAGER message, the owner's window destroyed.
    void readEvents() {
        if (!connection_) return;
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) handle(event);
        if (xcb_connection_has_error(connection_)) disconnect();
        seen_();
    }

private:
    void handle(xcb_generic_event_t* event) {
        bool look = false;
        switch (event->response_type & 0x7f) {
            case XCB_CLIENT_MESSAGE: {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                look = message->type == manager_ && message->format == 32 && message->data.data32[1] == selection_;
                break;
            }
            case XCB_DESTROY_NOTIFY:
                look = reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window == owner_;
                break;
            default: break;
        }
        std::free(event);
        // What following asks for may bring more events; the caller's loop reads them too.
        if (look) follow();
    }

    xcb_atom_t atom(const std::string& name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.c_str()),
            nullptr);
        const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
        std::free(reply);
        return atom;
    }

    xcb_window_t currentOwner() {
        xcb_get_selection_owner_reply_t* reply =
            xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, selection_), nullptr);
        const xcb_window_t owner = reply ? reply->owner : XCB_NONE;
        std::free(reply);
        return owner;
    }

    // Takes the present owner and listens for its window's end. An owner that goes between the question
    // and the listening is asked for again.
    void follow() {
        for (int tries = 0; tries < 8; ++tries) {
            const xcb_window_t owner = currentOwner();
            if (owner == XCB_NONE || owner == owner_) {
                owner_ = owner;
                return;
            }
            const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            xcb_generic_error_t* error = xcb_request_check(
                connection_, xcb_change_window_attributes_checked(connection_, owner, XCB_CW_EVENT_MASK, &mask));
            if (!error) {
                owner_ = owner;
                return;
            }
            std::free(error);
        }
        owner_ = XCB_NONE;
    }

    void disconnect() {
        notifier_.reset();
        if (connection_) xcb_disconnect(connection_);
        connection_ = nullptr;
        owner_ = XCB_NONE;
    }

    std::function<void()> seen_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_NONE;
    xcb_atom_t selection_ = XCB_NONE;
    xcb_atom_t manager_ = XCB_NONE;
    xcb_window_t owner_ = XCB_NONE;
    std::unique_ptr<QSocketNotifier> notifier_;
};

// The StatusNotifierWatcher's name on the session bus and whether it has a host registered.
class TrayHostWatch::Bus {
public:
    Bus(QObject* context, std::function<void()> seen) : context_(context), seen_(std::move(seen)) {
        if (!onX11() && !onWayland()) return;
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected() || !bus.interface()) return;
        bus_ = std::make_unique<QDBusConnection>(bus);
        watcher_ =
            std::make_unique<QDBusServiceWatcher>(kWatcherService, bus, QDBusServiceWatcher::WatchForOwnerChange);
        QObject::connect(watcher_.get(), &QDBusServiceWatcher::serviceOwnerChanged, context,
                         [this](const QString&, const QString&, const QString& owner) {
                             named_ = !owner.isEmpty();
                             host_ = false;
                             ++asking_;
                             if (named_) askForHost();
                             seen_();
                         });
        // The bus delivers a signal only to a slot; a zero timer's start is one, and its timeout asks again.
        relay_ = std::make_unique<QTimer>();
        relay_->setSingleShot(true);
        relay_->setInterval(0);
        QObject::connect(relay_.get(), &QTimer::timeout, context, [this] { askForHost(); });
        for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
            bus.connect(kWatcherService, kWatcherPath, kWatcherService, QLatin1String(signal), relay_.get(),
                        SLOT(start()));
        named_ = nameOwned();
        host_ = named_ && hostRegistered();
    }

    // The host as last seen.
    bool seen() const { return named_ && host_; }

    // The watcher's name asked afresh, with the host as last seen: a watcher just come is counted once it
    // has said that it has a host.
    bool presentNow() { return host_ && nameOwned(); }

    // Asked afresh in full, as Qt asks when it first looks for a tray.
    bool presentAsQtSeesIt() { return nameOwned() && hostRegistered(); }

private:
    bool nameOwned() {
        if (!bus_) return false;
        const QDBusReply<bool> reply = bus_->interface()->isServiceRegistered(kWatcherService);
        return reply.isValid() && reply.value();
    }

    QDBusMessage hostQuestion() const {
        QDBusMessage get = QDBusMessage::createMethodCall(
            kWatcherService, kWatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << kWatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
        return get;
    }

    static bool hostIn(const QDBusMessage& reply) {
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
               reply.arguments().first().value<QDBusVariant>().variant().toBool();
    }

    bool hostRegistered() { return bus_ && hostIn(bus_->call(hostQuestion(), QDBus::Block, kWatcherPatienceMs)); }

    // Without waiting: the answer arrives in the event loop. Only the answer to the newest question counts.
    void askForHost() {
        if (!bus_) return;
        const unsigned question = ++asking_;
        auto* pending = new QDBusPendingCallWatcher(bus_->asyncCall(hostQuestion()), context_);
        QObject::connect(pending, &QDBusPendingCallWatcher::finished, context_,
                         [this, question](QDBusPendingCallWatcher* call) {
                             call->deleteLater();
                             if (question != asking_) return;
                             host_ = named_ && hostIn(call->reply());
                             seen_();
                         });
    }

    QObject* context_;
    std::function<void()> seen_;
    std::unique_ptr<QDBusConnection> bus_;
    std::unique_ptr<QDBusServiceWatcher> watcher_;
    std::unique_ptr<QTimer> relay_;
    bool named_ = false;
    bool host_ = false;
    unsigned asking_ = 0;
};

TrayHostWatch::TrayHostWatch(std::function<void(bool present)> changed)
    : changed_(std::move(changed)), context_(std::make_unique<QObject>()) {
    x11_ = std::make_unique<X11>(context_.get(), [this] { report(); });
    bus_ = std::make_unique<Bus>(context_.get(), [this] { report(); });
    reported_ = usable(x11_->owned(), bus_->seen());
}

TrayHostWatch::~TrayHostWatch() {
    // The connections' notices end with their context, before the parts they reach are gone.
    context_.reset();
}

bool TrayHostWatch::present() {
    x11_->refresh();
    const bool answer = usable(x11_->owned(), bus_->presentNow());
    // What this look saw or left unread is told from the event loop a moment later, as any change is: a
    // retry that asks in a loop and waits for events between its tries must not find it due at once, or
    // it would never wait. One look is pending at a time.
    if (!followUpPending_) {
        followUpPending_ = true;
        QTimer::singleShot(kFollowUpMs, context_.get(), [this] {
            followUpPending_ = false;
            x11_->readEvents();
            report();
        });
    }
    return answer;
}

void TrayHostWatch::toolkitAsks() {
    if (chosen_) return;
    chosen_ = bus_->presentAsQtSeesIt() ? Kind::StatusNotifier : Kind::XEmbed;
    QMetaObject::invokeMethod(
        context_.get(), [this] { report(); }, Qt::QueuedConnection);
}

bool TrayHostWatch::usable(bool xembed, bool statusNotifier) const {
    if (!chosen_) return xembed || statusNotifier;
    return *chosen_ == Kind::StatusNotifier ? statusNotifier : xembed;
}

void TrayHostWatch::report() {
    const bool now = usable(x11_->owned(), bus_->seen());
    if (now == reported_) return;
    reported_ = now;
    changed_(now);
}

// --- the user's touches ----------------------------------------------------------------------------------

TouchWatch::TouchWatch() {
    if (QCoreApplication* application = QCoreApplication::instance()) application->installEventFilter(this);
}

TouchWatch::~TouchWatch() {
    if (QCoreApplication* application = QCoreApplication::instance()) application->removeEventFilter(this);
}

bool TouchWatch::touched(const QWidget* window) { return window && window->property(kTouched).toBool(); }

void TouchWatch::markTouched(QWidget* window) {
    if (window && !touched(window)) window->setProperty(kTouched, true);
}

namespace {
bool byTheUser(QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TabletPress: return true;
        case QEvent::FocusIn: {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            return reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                   reason == Qt::ShortcutFocusReason;
        }
        default: return false;
    }
}
}  // namespace

bool TouchWatch::eventFilter(QObject* watched, QEvent* event) {
    if (watched->isWidgetType() && byTheUser(event)) markTouched(static_cast<QWidget*>(watched)->window());
    return false;
}

}  // namespace fennelpad::qt
