#pragma once
// What the contract suite needs from an adapter: the platform itself, plus the means to act as the
// user does (through the adapter's own input path, not by calling the port's setters).

#include "platform/Platform.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace fennelpad::contract {

class ContractFixture {
public:
    virtual ~ContractFixture() = default;
    virtual platform::Platform& platform() = 0;

    // The user types text into a text box (UTF-16, may hold Japanese); "\r\n" means pressing Enter.
    virtual void userTypes(platform::Form& form, int control, const std::u16string& text) = 0;
    // The user drags the window's border so that its client area gets this size in twips.
    virtual void userResizes(platform::Form& form, float clientWidth, float clientHeight) = 0;
    // The user presses the close box.
    virtual void userCloses(platform::Form& form) = 0;
    // The user clicks a button.
    virtual void userClicks(platform::Form& form, int control) = 0;
    // The user presses Ctrl+Z in a text box.
    virtual void userUndoes(platform::Form& form, int control) = 0;
    // The control that has the keyboard focus in the form, or -1 for none.
    virtual int focusedControl(platform::Form& form) = 0;
    // In the form's next popup of this menu, the user chooses the item (by the keyboard), or dismisses
    // the menu when there is none. Called right before the popup.
    virtual void userChoosesInNextPopup(platform::Form& form, int menu, std::optional<int> item) = 0;
    // The user presses the form's tray icon that has this id; mouseMessage is what the shell reports for
    // the press (513 a left press, 515 a left double click, 516 a right press, 519 a middle press).
    virtual void userPressesTrayIcon(platform::Form& form, std::uint32_t id, platform::MouseMessage mouseMessage) = 0;

    // An event from outside that is pending until the next yield runs it.
    virtual void postEvent(std::function<void()> event) = 0;
    // An event from outside that arrives `milliseconds` from now on the adapter's clock, also while a
    // yield is waiting, and runs in the yield that sees it. One that has not arrived when the fixture
    // goes is dropped.
    virtual void postEventLater(int milliseconds, std::function<void()> event) = 0;
    // The clock that a waiting yield waits by, in milliseconds from any fixed start: the steady clock for
    // an adapter on a real event loop.
    virtual std::int64_t clockMilliseconds() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    // Lets wall-clock time pass without running events (so timer ticks become due).
    virtual void letTimePass(int milliseconds) = 0;
};

// Each adapter's test executable defines this.
std::unique_ptr<ContractFixture> makeFixture();

}  // namespace fennelpad::contract
