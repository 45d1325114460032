#pragma once
// Every call the core makes through the port, one readable line each, in order, so that a test can
// assert what happened and in which order. Events the fake raises and what the user does are logged
// too ("event ..." and "user ..." lines).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace fennelpad::fake {

class CallLog {
public:
    // Returns the index of the new line.
    std::size_t add(std::string line);
    const std::vector<std::string>& lines() const { return lines_; }
    std::size_t size() const { return lines_.size(); }
    void clear() { lines_.clear(); }
    // Adds to the end of an existing line (the outcome of a call, known only after it ran).
    void amend(std::size_t index, std::string_view suffix);
    // The lines that start with `prefix`, in order.
    std::vector<std::string> startingWith(std::string_view prefix) const;
    // The index of the first line at or after `from` that starts with `prefix`, or npos.
    std::size_t find(std::string_view prefix, std::size_t from = 0) const;
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

private:
    std::vector<std::string> lines_;
};

// A string as it appears in a log line: UTF-8 in double quotes, CR, LF, tab, quote and backslash escaped.
std::string quoted(std::u16string_view text);
std::string quoted(std::string_view bytes);
// The shortest form that reads back as the same float: 6000, 6000.5.
std::string number(float value);

}  // namespace fennelpad::fake
