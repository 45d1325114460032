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

void FakeEventLoop::post(std::function<void()> event) {
    posted_.push_back({nextSequence_++, std::move(event)});
}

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
    for (auto due = nextDueTick(); !stopped_ && due && *due <= end; due = nextDueTick()) {
        time_ = std::max(time_, *due);
        runIdle();
    }
    time_ = end;
}

void FakeEventLoop::runPass() {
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
