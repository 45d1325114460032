#include "platform/fake/FakeEventLoop.h"

#include "platform/fake/FakeControl.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace fennelpad::fake {

FakeEventLoop::FakeEventLoop(CallLog& log) : log_(log) {}

void FakeEventLoop::advance(std::int64_t milliseconds) {
    if (milliseconds < 0) throw std::invalid_argument("time runs forward only");
    time_ += milliseconds;
}

void FakeEventLoop::yield() {
    ++yields_;
    log_.add("doEvents");
    time_ += timePerYield_;
    if (stopped_) return;
    if (everyYield_) everyYield_(yields_);
    auto [first, last] = scheduled_.equal_range(yields_);
    for (auto it = first; it != last; ++it) post(std::move(it->second));
    scheduled_.erase(first, last);
    runPass();
}

void FakeEventLoop::yieldWaiting(int maxMilliseconds) {
    const bool idle = posted_.empty() && scheduled_.count(yields_ + 1) == 0 &&
                      (timed_.empty() || timed_.begin()->first > time_) && !(nextDueTick() && *nextDueTick() <= time_);
    if (!stopped_ && idle) {
        std::int64_t until = time_ + std::max(0, maxMilliseconds);
        if (const auto due = nextDueTick()) until = std::min(until, *due);
        if (!timed_.empty()) until = std::min(until, timed_.begin()->first);
        time_ = std::max(time_, until);
    }
    yield();
}

void FakeEventLoop::postAt(std::int64_t time, std::function<void()> event) { timed_.emplace(time, std::move(event)); }

void FakeEventLoop::postArrived() {
    while (!timed_.empty() && timed_.begin()->first <= time_) {
        post(std::move(timed_.begin()->second));
        timed_.erase(timed_.begin());
    }
}

void FakeEventLoop::post(std::function<void()> event) { posted_.push_back({nextSequence_++, std::move(event)}); }

void FakeEventLoop::atYield(int number, std::function<void()> event) {
    if (number <= yields_) throw std::invalid_argument("that yield has already happened");
    scheduled_.emplace(number, std::move(event));
}

void FakeEventLoop::runIdle() {
    log_.add("idle");
    runPass();
}

void FakeEventLoop::idleFor(std::int64_t milliseconds) {
    if (milliseconds < 0) throw std::invalid_argument("time runs forward only");
    const std::int64_t end = time_ + milliseconds;
    runIdle();
    const auto next = [&] {
        auto due = nextDueTick();
        if (!timed_.empty() && (!due || timed_.begin()->first < *due)) due = timed_.begin()->first;
        return due;
    };
    for (auto due = next(); !stopped_ && due && *due <= end; due = next()) {
        time_ = std::max(time_, *due);
        runIdle();
    }
    time_ = end;
}

void FakeEventLoop::runPass() {
    postArrived();
    runPending();
    runDueTicks();
}

void FakeEventLoop::runPending() {
    // Nested yields inside an event take their own share of the queue.
    const std::uint64_t end = nextSequence_;
    while (!stopped_ && !posted_.empty() && posted_.front().sequence < end) {
        auto event = std::move(posted_.front().event);
        posted_.pop_front();
        deliver(event);
    }
}

void FakeEventLoop::runDueTicks() {
    std::vector<int> ids;
    for (const auto& [id, timer] : timers_) ids.push_back(id);
    for (const int id : ids) {
        if (stopped_) return;
        const auto found = timers_.find(id);  // an earlier tick may have destroyed it
        if (found == timers_.end()) continue;
        FakeControl& timer = *found->second;
        const auto due = timer.nextTick();
        if (!due || *due > time_) continue;
        deliver([&] { timer.tick(time_); });
    }
}

std::optional<std::int64_t> FakeEventLoop::nextDueTick() const {
    std::optional<std::int64_t> earliest;
    for (const auto& [id, timer] : timers_) {
        const auto due = timer->nextTick();
        if (due && (!earliest || *due < *earliest)) earliest = due;
    }
    return earliest;
}

int FakeEventLoop::addTimer(FakeControl& timer) {
    timers_[nextTimerId_] = &timer;
    return nextTimerId_++;
}

void FakeEventLoop::removeTimer(int id) { timers_.erase(id); }

void FakeEventLoop::deliver(const std::function<void()>& event) {
    try {
        event();
    } catch (const std::exception& e) {
        escaped_.emplace_back(e.what());
        log_.add(std::string("escaped: ") + e.what());
    } catch (...) {
        escaped_.emplace_back("unknown exception");
        log_.add("escaped: unknown exception");
    }
}

}  // namespace fennelpad::fake
