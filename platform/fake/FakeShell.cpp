#include "platform/fake/FakeShell.h"

namespace fennelpad::fake {

using namespace platform;

template <class T>
T FakeShell::next(Scripted<T>& script, T fallback, std::size_t logIndex, bool& failed) {
    try {
        return script.next(fallback);
    } catch (...) {
        failed = true;
        log_.amend(logIndex, " -> Failure");
        throw;
    }
}

std::int32_t FakeShell::shellNotifyIcon(NotifyMessage message, const TrayIconRequest& request) {
    const std::size_t logIndex = log_.add("shellNotifyIcon(" + std::to_string(message) + ")");
    trayCalls_.push_back({message, request, 0, false, logIndex});
    // Unscripted, a delete of an icon that is not shown is refused, as the desktop refuses it, and so is
    // an add without a notification area.
    const bool refused = (message != NIM_ADD && !trayShown_) || (message != NIM_DELETE && !host_);
    const std::int32_t fallback = refused ? 0 : defaultTrayResult_;
    const std::int32_t result = next(trayResults_, fallback, logIndex, trayCalls_.back().failed);
    trayCalls_.back().result = result;
    if (message == NIM_ADD && result == 1) {
        trayShown_ = true;
        trayIcon_ = request;
    } else if (message == NIM_DELETE && result != 0) {
        trayShown_ = false;
    }
    return result;
}

void FakeShell::setHost(bool present) {
    host_ = present;
    if (!present) trayShown_ = false;
}

std::intptr_t FakeShell::shellExecute(std::uint32_t owner, const std::u16string& verb, const std::u16string& file,
                                      ShowCommand showCommand) {
    const std::size_t logIndex = log_.add("shellExecute(" + std::to_string(owner) + ", " + quoted(verb) + ", " +
                                          quoted(file) + ", " + std::to_string(showCommand) + ")");
    shellExecuteCalls_.push_back({owner, verb, file, showCommand, false, logIndex});
    return next<std::intptr_t>(shellExecuteResults_, 42, logIndex, shellExecuteCalls_.back().failed);
}

std::int32_t FakeShell::setWindowPos(std::uint32_t hWnd, InsertAfter insertAfter, int x, int y, int cx, int cy) {
    const std::size_t logIndex = log_.add("setWindowPos(" + std::to_string(hWnd) + ", " + std::to_string(insertAfter) +
                                          ", " + std::to_string(x) + ", " + std::to_string(y) + ", " +
                                          std::to_string(cx) + ", " + std::to_string(cy) + ")");
    setWindowPosCalls_.push_back({hWnd, insertAfter, x, y, cx, cy, false, logIndex});
    return next<std::int32_t>(setWindowPosResults_, 1, logIndex, setWindowPosCalls_.back().failed);
}

}  // namespace fennelpad::fake
