#pragma once
// The end of the desktop session: the session manager's quit request, the application quitting with the
// start-up form still loaded, and SIGTERM. Each closes the start-up form as the session ending does
// (unload mode 2). The signal handler only writes a byte to a pipe; the close runs in the event loop.

#include <QObject>
#include <QSocketNotifier>

#include <functional>
#include <memory>

namespace fennelpad::qt {

class SessionEnd {
public:
    // `closeStartupForm` closes the start-up form with mode 2 and returns false when it was cancelled.
    explicit SessionEnd(std::function<bool()> closeStartupForm);
    ~SessionEnd();
    SessionEnd(const SessionEnd&) = delete;
    SessionEnd& operator=(const SessionEnd&) = delete;

private:
    void signalArrived();

    std::function<bool()> closeStartupForm_;
    std::unique_ptr<QObject> context_;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool handlerInstalled_ = false;
};

}  // namespace fennelpad::qt
