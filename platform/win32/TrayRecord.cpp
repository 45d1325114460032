#include "platform/win32/TrayRecord.h"

#include <algorithm>

namespace fennelpad::win32 {

namespace {

constexpr std::uint32_t kRequestFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
// Where the tip starts in the core's record: what follows is the longest tip a request holds.
constexpr std::size_t kRecordTipOffset = 24;

}  // namespace

bool nativeTrayData(const platform::TrayIconRequest& request, const TrayHandles& handles, NOTIFYICONDATAA& out) {
    const HWND window = handles.window ? handles.window(request.window) : nullptr;
    if (!window) return false;
    out = NOTIFYICONDATAA{};
    out.cbSize = sizeof(NOTIFYICONDATAA);
    out.hWnd = window;
    out.uID = request.id;
    out.uFlags = request.flags & kRequestFlags;
    out.uCallbackMessage = request.callbackMessage == WM_MOUSEMOVE ? kTrayCallbackMessage : request.callbackMessage;
    out.hIcon = (out.uFlags & NIF_ICON) && handles.icon ? handles.icon(request.icon) : nullptr;
    static_assert(sizeof(out.szTip) > platform::TrayRecord().size() - kRecordTipOffset,
                  "the record's longest tip fits with its zero");
    const std::size_t length = std::min(request.tip.size(), sizeof(out.szTip) - 1);
    std::copy_n(request.tip.begin(), length, out.szTip);
    return true;
}

}  // namespace fennelpad::win32
