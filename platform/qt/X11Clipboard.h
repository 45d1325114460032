#pragma once
// Text from another program's clipboard on X11, read on a connection of the reader's own, so that an
// owner that never answers holds the caller for the patience given and not for the toolkit's five
// seconds. Qt reads the clipboard on its own connection and waits that long for every request.

#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

struct xcb_connection_t;

namespace fennelpad::qt {

class X11Clipboard {
public:
    // The most a reading takes when the caller names no limit, however much memory is left.
    static constexpr std::uint64_t kDefaultMaxBytes = 64 * 1024 * 1024;

    // `patience` bounds a whole reading, from the request to the last part of the text. `maxBytes` bounds
    // the text as the owner sends it; without it, a reading takes what the memory left to the program
    // holds as a text (counted as an open counts it), and never more than kDefaultMaxBytes.
    explicit X11Clipboard(std::chrono::milliseconds patience, std::optional<std::uint64_t> maxBytes = std::nullopt);
    ~X11Clipboard();
    X11Clipboard(const X11Clipboard&) = delete;
    X11Clipboard& operator=(const X11Clipboard&) = delete;

    // The text another program holds on the clipboard; empty when it holds none, when nobody owns the
    // clipboard, when the whole text has not arrived within the patience, or when it is longer than the
    // limit. A reading that stops early leaves the owner nowhere to send the rest. Nothing when there is
    // no X display to ask.
    std::optional<QString> text();

    // The limit of the next reading, in bytes.
    std::uint64_t maxBytes() const;

    struct Atoms;

private:
    bool connect();
    void disconnect();

    std::chrono::milliseconds patience_;
    std::optional<std::uint64_t> maxBytes_;
    xcb_connection_t* connection_ = nullptr;
    std::unique_ptr<Atoms> atoms_;
    std::uint32_t root_ = 0;
    bool failed_ = false;
};

}  // namespace fennelpad::qt
