#include "platform/qt/InitialState.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace fennelpad::qt {

namespace {
// WM_HINTS: flags, input, initial_state, then the icon and group fields.
constexpr std::uint32_t kStateHint = 1u << 1;
constexpr std::uint32_t kNormalState = 1;
constexpr std::uint32_t kIconicState = 3;
constexpr int kInitialStateField = 2;
constexpr std::uint32_t kHintsFields = 9;
}  // namespace

void askToBeMappedNormal(QWindow* native) {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection() || !native || !native->handle()) return;
    xcb_connection_t* connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(native->winId());
    const std::unique_ptr<xcb_get_property_reply_t, void (*)(void*)> hints(
        xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, kHintsFields),
            nullptr),
        std::free);
    if (!hints || hints->format != 32) return;
    const int count = xcb_get_property_value_length(hints.get()) / 4;
    if (count <= kInitialStateField) return;
    std::uint32_t fields[kHintsFields] = {};
    std::memcpy(fields, xcb_get_property_value(hints.get()), static_cast<std::size_t>(count) * 4);
    if (!(fields[0] & kStateHint) || fields[kInitialStateField] != kIconicState) return;
    fields[kInitialStateField] = kNormalState;
    // Requests of one connection are carried out in order: a map that follows finds the new hints.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32,
                        static_cast<std::uint32_t>(count), fields);
    xcb_flush(connection);
}

}  // namespace fennelpad::qt
