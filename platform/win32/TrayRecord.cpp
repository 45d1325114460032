#include "platform/win32/TrayRecord.h"

#include <algorithm>
#include <cstring>

namespace fennelpad::win32 {

namespace {

constexpr std::size_t kTipOffset = 24;
constexpr std::uint32_t kRecordFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;

}  // namespace

bool nativeTrayData(const platform::TrayRecord& record, const TrayHandles& handles, NOTIFYICONDATAA& out) {
    const platform::TrayRecordFields fields = platform::readTrayRecord(record);
    const HWND window = handles.window ? handles.window(fields.window) : nullptr;
    if (!window) return false;
    out = NOTIFYICONDATAA{};
    out.cbSize = sizeof(NOTIFYICONDATAA);
    out.hWnd = window;
    out.uID = fields.id;
    out.uFlags = fields.flags & kRecordFlags;
    out.uCallbackMessage = fields.callbackMessage == WM_MOUSEMOVE ? kTrayCallbackMessage : fields.callbackMessage;
    out.hIcon = (out.uFlags & NIF_ICON) && handles.icon ? handles.icon(fields.icon) : nullptr;
    static_assert(sizeof(out.szTip) > platform::TrayRecord().size() - kTipOffset, "the tip fits with its zero");
    std::copy(fields.tip.begin(), fields.tip.end(), out.szTip);
    return true;
}

}  // namespace fennelpad::win32
