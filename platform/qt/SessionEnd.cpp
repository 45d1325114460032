#include "platform/qt/SessionEnd.h"

#include <QGuiApplication>
#include <QSessionManager>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

namespace fennelpad::qt {

namespace {

int signalPipe[2] = {-1, -1};

extern "C" void onSessionSignal(int) {
    const int saved = errno;
    const char byte = 1;
    // Nothing else is safe here; a full pipe already holds a pending request.
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

SessionEnd::SessionEnd(std::function<Closed()> closeStartupForm, std::function<void()> endProgram,
                       std::function<void()> keepData)
    : closeStartupForm_(std::move(closeStartupForm)),
      endProgram_(std::move(endProgram)),
      keepData_(std::move(keepData)),
      context_(std::make_unique<QObject>()) {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app) {
#if QT_CONFIG(sessionmanager)
        // A save request is not the end: the memo is kept and the program runs on until the session really
        // ends (the quit that the manager's Die brings, or a signal).
        QObject::connect(app, &QGuiApplication::commitDataRequest, context_.get(), [this](QSessionManager& manager) {
            keepData_();
            manager.release();
        });
#endif
        QObject::connect(app, &QCoreApplication::aboutToQuit, context_.get(), [this] { sessionEnds(false); });
    }

    if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, context_.get(), [this] { signalArrived(); });
    catchSignal(SIGTERM, false);
    // A program started to ignore these (nohup, a background job of a shell without job control) goes
    // on ignoring them.
    catchSignal(SIGHUP, true);
    catchSignal(SIGINT, true);
}

SessionEnd::~SessionEnd() {
    for (int i = caughtCount_ - 1; i >= 0; --i) ::sigaction(caught_[i].number, &caught_[i].previous, nullptr);
    notifier_.reset();
}

void SessionEnd::catchSignal(int number, bool unlessIgnored) {
    struct sigaction previous {};
    if (::sigaction(number, nullptr, &previous) != 0) return;
    if (unlessIgnored && previous.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = onSessionSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(number, &action, nullptr) != 0) return;
    caught_[caughtCount_++] = Caught{number, previous};
}

SessionEnd::Closed SessionEnd::sessionEnds(bool signalled) {
    const Closed closed = closeStartupForm_();
    if (closed == Closed::Unloaded || (signalled && closed == Closed::NoStartupForm)) endProgram_();
    return closed;
}

void SessionEnd::signalArrived() {
    char bytes[64];
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    sessionEnds(true);
}

}  // namespace fennelpad::qt
