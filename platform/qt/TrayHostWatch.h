#pragma once
// What the core needs to know when a notification area appears after start-up or goes away: which
// notification areas the desktop has, told as they come and go, and whether the user has touched a window.
//
// Linux has two kinds. An XEmbed tray owns the X selection _NET_SYSTEM_TRAY_S<screen>; it announces itself
// with a MANAGER message on the root window and goes with its window. A StatusNotifierItem host sits behind
// the name org.kde.StatusNotifierWatcher on the session bus, the watcher telling whether a host is
// registered. Qt looks for the second kind once in a process, the first time it is asked about a tray, and
// puts every icon of the process on the kind it found then. So the watch answers for itself, the program
// asks Qt nothing while no host is there, and from Qt's first question on only the kind it chose counts.

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace fennelpad::qt {

class TrayHostWatch {
public:
    // `changed` runs from the event loop, once for each change of present(), with its new answer.
    explicit TrayHostWatch(std::function<void(bool present)> changed);
    ~TrayHostWatch();
    TrayHostWatch(const TrayHostWatch&) = delete;
    TrayHostWatch& operator=(const TrayHostWatch&) = delete;

    // Whether a notification area that takes this process's icons is there, asked afresh. A change it
    // sees first is still told by `changed`, from the event loop.
    bool present();
    // Before a tray icon is made or Qt is asked about the tray: notes the kind Qt is about to choose.
    void toolkitAsks();

private:
    enum class Kind { XEmbed, StatusNotifier };
    class X11;
    class Bus;

    bool usable(bool xembed, bool statusNotifier) const;
    void report();

    std::function<void(bool)> changed_;
    std::unique_ptr<QObject> context_;  // of the notices' connections
    std::unique_ptr<X11> x11_;
    std::unique_ptr<Bus> bus_;
    std::optional<Kind> chosen_;
    bool reported_ = false;
    bool followUpPending_ = false;  // present()'s look at what it left unread waits for its time
    static constexpr int kFollowUpMs = 50;
};

// The user's hand on the program's windows: a key or a mouse button pressed in one, its keyboard focus moved
// by the user, its state changed by the window manager at the user's request. The focus a window gets as
// it appears and what the program does to it leave no mark.
class TouchWatch final : public QObject {
public:
    TouchWatch();
    ~TouchWatch() override;
    static bool touched(const QWidget* window);
    // A change of the window's size or state by the user through the window manager (QtForm tells those
    // from the echoes of its own changes).
    static void markTouched(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace fennelpad::qt
