#include "platform/qt/SessionEnd.h"

#include <QGuiApplication>
#include <QSessionManager>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

namespace fennelpad::qt {

namespace {

int signalPipe[2] = {-1, -1};
struct sigaction previousTerm {};

extern "C" void onTerminate(int) {
    const int saved = errno;
    const char byte = 1;
    // Nothing else is safe here; a full pipe already holds a pending request.
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

SessionEnd::SessionEnd(std::function<bool()> closeStartupForm)
    : closeStartupForm_(std::move(closeStartupForm)), context_(std::make_unique<QObject>()) {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app) {
#if QT_CONFIG(sessionmanager)
        QObject::connect(app, &QGuiApplication::commitDataRequest, context_.get(),
                         [this](QSessionManager& manager) {
                             // Closing may ask whether to save; the session manager has to allow that first.
                             manager.allowsInteraction();
                             if (!closeStartupForm_()) manager.cancel();
                             manager.release();
                         });
#endif
        QObject::connect(app, &QCoreApplication::aboutToQuit, context_.get(),
                         [this] { closeStartupForm_(); });
    }

    if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, context_.get(),
                     [this] { signalArrived(); });
    struct sigaction action {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    handlerInstalled_ = ::sigaction(SIGTERM, &action, &previousTerm) == 0;
}

SessionEnd::~SessionEnd() {
    if (handlerInstalled_) ::sigaction(SIGTERM, &previousTerm, nullptr);
    notifier_.reset();
}

void SessionEnd::signalArrived() {
    char bytes[64];
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    closeStartupForm_();
}

}  // namespace fennelpad::qt
