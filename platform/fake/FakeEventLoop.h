#pragma once
// The fake's event loop: a millisecond counter for time, the core's yields, the events a test posts for
// a yield, and timer ticks. Nothing runs by itself: events and ticks run only inside a yield (doEvents)
// or when the test says the loop is idle (runIdle, idleFor).
//
// A yield: counts itself, moves time on by the time per yield, runs the every-yield hook, queues the
// events scheduled for this yield number, runs the events that were pending when it began (in the order
// posted; what they post waits for the next pass), then ticks each enabled timer that is due, once, in
// the order the timers were created. Ticks coalesce as a message queue's do: a timer that missed several
// intervals ticks once and is next due one interval later.
//
// What a handler lets escape while the loop called it (a posted event, a tick, a user action) is caught
// here as the real toolkit's adapter catches it, and recorded in escaped().

#include "platform/fake/CallLog.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fennelpad::fake {

class FakeControl;

class FakeEventLoop {
public:
    explicit FakeEventLoop(CallLog& log);

    std::int64_t time() const { return time_; }
    void advance(std::int64_t milliseconds);
    void setTimePerYield(std::int64_t milliseconds) { timePerYield_ = milliseconds; }

    // The core's doEvents.
    void yield();
    // The core's doEventsWaiting: when nothing is pending, time first moves on to the next timed event or
    // due tick, at most `maxMilliseconds`, as a real loop blocks until something arrives.
    void yieldWaiting(int maxMilliseconds);
    int yields() const { return yields_; }

    // Runs at the next yield or idle pass.
    void post(std::function<void()> event);
    // Arrives when the fake's time reaches `time` (also while a yield waits) and runs in the next pass.
    void postAt(std::int64_t time, std::function<void()> event);
    // Runs during yield number `number` (the first yield is number 1).
    void atYield(int number, std::function<void()> event);
    // Runs at the start of every yield with its number.
    void onEveryYield(std::function<void(int number)> hook) { everyYield_ = std::move(hook); }
    std::size_t pending() const { return posted_.size() + scheduled_.size() + timed_.size(); }

    // The loop is idle: pending events and due ticks run, no yield is counted and time stands still.
    void runIdle();
    // The loop stays idle while `milliseconds` pass: time moves to each due tick in turn, which runs.
    void idleFor(std::int64_t milliseconds);

    // Timers register while they exist.
    int addTimer(FakeControl& timer);
    void removeTimer(int id);

    // The program has ended: no event or tick runs from now on.
    void stop() { stopped_ = true; }
    bool stopped() const { return stopped_; }

    // Runs something the toolkit calls; a failure that escapes it is recorded, not passed on.
    void deliver(const std::function<void()>& event);
    const std::vector<std::string>& escaped() const { return escaped_; }
    void clearEscaped() { escaped_.clear(); }

private:
    void runPass();
    void postArrived();
    void runPending();
    void runDueTicks();
    std::optional<std::int64_t> nextDueTick() const;

    CallLog& log_;
    std::int64_t time_ = 0;
    std::int64_t timePerYield_ = 0;
    int yields_ = 0;
    bool stopped_ = false;

    struct Posted {
        std::uint64_t sequence;
        std::function<void()> event;
    };
    std::deque<Posted> posted_;
    std::uint64_t nextSequence_ = 0;
    std::multimap<int, std::function<void()>> scheduled_;
    std::multimap<std::int64_t, std::function<void()>> timed_;  // by the time they arrive
    std::function<void(int)> everyYield_;

    std::map<int, FakeControl*> timers_;  // by id, which is the order of creation
    int nextTimerId_ = 1;

    std::vector<std::string> escaped_;
};

}  // namespace fennelpad::fake
