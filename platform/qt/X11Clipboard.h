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
    explicit X11Clipboard(std::chrono::milliseconds patience);
    ~X11Clipboard();
    X11Clipboard(const X11Clipboard&) = delete;
    X11Clipboard& operator=(const X11Clipboard&) = delete;

    // The text another program holds on the clipboard; empty when it holds none, when nobody owns the
    // clipboard, or when the owner did not answer in time (a long text that keeps arriving in parts is
    // waited for as long as the parts keep coming). Nothing when there is no X display to ask.
    std::optional<QString> text();

    struct Atoms;

private:
    bool connect();
    void disconnect();

    std::chrono::milliseconds patience_;
    xcb_connection_t* connection_ = nullptr;
    std::unique_ptr<Atoms> atoms_;
    std::uint32_t window_ = 0;
    bool failed_ = false;
};

}  // namespace fennelpad::qt
