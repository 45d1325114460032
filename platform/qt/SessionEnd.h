#pragma once
// The end of the desktop session: the application quitting with the start-up form still loaded (as the
// session manager's Die makes it), and SIGTERM, SIGHUP and SIGINT (the terminal closing, Ctrl+C). Each closes
// the start-up form as the session ending does (unload mode 2), also while a message box or a dialog is
// open; once the form has unloaded, the program ends at once, so that the handlers that the close
// interrupted never resume. The signal handler only writes a byte to a pipe; the close runs in the event
// loop.

#include <QObject>
#include <QSocketNotifier>

#include <csignal>
#include <functional>
#include <memory>

namespace fennelpad::qt {

class SessionEnd {
public:
    enum class Closed { NoStartupForm, Cancelled, Unloaded };

    // `closeStartupForm` closes the start-up form with mode 2; `endProgram` ends the process and does not
    // return; `keepData` has the start-up form keep its data without ending (the session manager's save
    // request, which a checkpoint sends as well as a logout, and a logout may still be cancelled after it).
    SessionEnd(std::function<Closed()> closeStartupForm, std::function<void()> endProgram,
               std::function<void()> keepData);
    ~SessionEnd();
    SessionEnd(const SessionEnd&) = delete;
    SessionEnd& operator=(const SessionEnd&) = delete;

    // Closes the start-up form and ends the program once it unloaded. A signal also ends a program whose
    // start-up form is not loaded (yet): nothing is left to save, and the signal would have ended it.
    Closed sessionEnds(bool signalled);

private:
    void signalArrived();
    void catchSignal(int number, bool unlessIgnored);

    std::function<Closed()> closeStartupForm_;
    std::function<void()> endProgram_;
    std::function<void()> keepData_;
    std::unique_ptr<QObject> context_;
    std::unique_ptr<QSocketNotifier> notifier_;
    struct Caught {
        int number;
        struct sigaction previous;
    };
    Caught caught_[3] = {};
    int caughtCount_ = 0;
};

}  // namespace fennelpad::qt
