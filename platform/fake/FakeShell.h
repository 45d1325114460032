#pragma once
// The three Windows calls: every call is recorded with all its arguments; results come from queues the
// test fills (with defaults that mean success), and a scripted failure stands for a call that cannot be
// made at all. The tray icon is shown after an add that answered 1 and gone after a delete, or with the
// notification area that showed it.

#include "platform/Types.h"
#include "platform/fake/CallLog.h"
#include "platform/fake/Scripted.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fennelpad::fake {

struct TrayCall {
    platform::NotifyMessage message;
    platform::TrayIconRequest request;
    std::int32_t result;
    bool failed;  // the call could not be made
    std::size_t logIndex;
};

struct ShellExecuteCall {
    std::uint32_t owner;
    std::u16string verb;
    std::u16string file;
    platform::ShowCommand showCommand;
    bool failed;
    std::size_t logIndex;
};

struct SetWindowPosCall {
    std::uint32_t hWnd;
    platform::InsertAfter insertAfter;
    int x, y, cx, cy;
    bool failed;
    std::size_t logIndex;
};

class FakeShell {
public:
    explicit FakeShell(CallLog& log) : log_(log) {}

    // The port's calls.
    std::int32_t shellNotifyIcon(platform::NotifyMessage message, const platform::TrayIconRequest& request);
    std::intptr_t shellExecute(std::uint32_t owner, const std::u16string& verb, const std::u16string& file,
                               platform::ShowCommand showCommand);
    std::int32_t setWindowPos(std::uint32_t hWnd, platform::InsertAfter insertAfter, int x, int y, int cx, int cy);

    // Scripted results; with an empty queue shellNotifyIcon answers the default (1), shellExecute 42
    // (above 32 is success) and setWindowPos 1.
    Scripted<std::int32_t>& trayResults() { return trayResults_; }
    void setDefaultTrayResult(std::int32_t result) { defaultTrayResult_ = result; }
    Scripted<std::intptr_t>& shellExecuteResults() { return shellExecuteResults_; }
    Scripted<std::int32_t>& setWindowPosResults() { return setWindowPosResults_; }

    const std::vector<TrayCall>& trayCalls() const { return trayCalls_; }
    const std::vector<ShellExecuteCall>& shellExecuteCalls() const { return shellExecuteCalls_; }
    const std::vector<SetWindowPosCall>& setWindowPosCalls() const { return setWindowPosCalls_; }

    // Whether a notification area is there (the platform's tray host). Without one, unscripted adds and
    // modifies are refused; when it goes, the icon shown in it goes too.
    void setHost(bool present);

    bool trayIconShown() const { return trayShown_; }
    const platform::TrayIconRequest& trayIcon() const { return trayIcon_; }
    // The window the shown icon belongs to.
    std::uint32_t trayOwner() const { return trayIcon_.window; }

private:
    // The scripted result; a scripted failure marks the call failed and is passed on.
    template <class T>
    T next(Scripted<T>& script, T fallback, std::size_t logIndex, bool& failed);

    CallLog& log_;
    Scripted<std::int32_t> trayResults_;
    std::int32_t defaultTrayResult_ = 1;
    Scripted<std::intptr_t> shellExecuteResults_;
    Scripted<std::int32_t> setWindowPosResults_;
    std::vector<TrayCall> trayCalls_;
    std::vector<ShellExecuteCall> shellExecuteCalls_;
    std::vector<SetWindowPosCall> setWindowPosCalls_;
    bool host_ = true;
    bool trayShown_ = false;
    platform::TrayIconRequest trayIcon_{};
};

}  // namespace fennelpad::fake
