#pragma once
// A queue of scripted results for one kind of call: each call takes the next entry; when the queue is
// empty it gets the fallback. An entry may be a failure instead of a result, and every call can be made
// to fail until told otherwise.

#include "platform/Types.h"

#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace fennelpad::fake {

template <class T>
class Scripted {
public:
    void push(T result) { queue_.emplace_back(std::move(result)); }
    void pushFailure(std::string message) { queue_.emplace_back(Failing{std::move(message)}); }
    void failAlways(std::string message) { always_ = std::move(message); }
    void stopFailing() { always_.reset(); }
    void clear() { queue_.clear(), always_.reset(); }
    bool empty() const { return queue_.empty(); }
    std::size_t pending() const { return queue_.size(); }

    // The next result, or `fallback`; throws platform::Failure where a failure is scripted.
    T next(T fallback) {
        if (always_) throw platform::Failure(*always_);
        if (queue_.empty()) return fallback;
        auto entry = std::move(queue_.front());
        queue_.pop_front();
        if (auto* failing = std::get_if<Failing>(&entry)) throw platform::Failure(failing->message);
        return std::move(std::get<T>(entry));
    }

private:
    struct Failing {
        std::string message;
    };
    std::deque<std::variant<T, Failing>> queue_;
    std::optional<std::string> always_;
};

}  // namespace fennelpad::fake
