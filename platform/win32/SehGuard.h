#pragma once
// The last net around every call from a window procedure into the core: a C++ exception stops in a
// catch-all; a structured exception (an access violation, a division by zero) stops in a frame-based SEH
// handler, so the window procedure returns and the program goes on running. GCC's unwinder runs no C++
// destructors of the frames it skips for a structured exception, so after one the state the handler was
// changing stays as it was when the fault happened.

#include <cstdint>

namespace fennelpad::win32 {

namespace detail {
extern "C" int fennelpad_seh_call(void (*body)(void*), void* context);
}

// How many structured exceptions the guard has stopped (for the tests).
std::uint32_t structuredExceptionsStopped();
// The code of the last one, 0 before any.
std::uint32_t lastStructuredException();

template <class Body>
void guarded(Body&& body) {
    auto shielded = [&body]() noexcept {
        try {
            body();
        } catch (...) {
        }
    };
    using Shielded = decltype(shielded);
    detail::fennelpad_seh_call([](void* p) { (*static_cast<Shielded*>(p))(); }, &shielded);
}

}  // namespace fennelpad::win32
