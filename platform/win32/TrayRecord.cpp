#include "platform/win32/TrayRecord.h"

#include <algorithm>
#include <cstring>

namespace fennelpad::win32 {

namespace {

constexpr std::size_t kTipOffset = 24;
constexpr std::uint32_t kRecordFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;

std::uint32_t field(const platform::TrayRecord& record, std::size_t offset) {
    return static_cast<std::uint32_t>(record[offset]) | static_cast<std::uint32_t>(record[offset + 1]) << 8 |
           static_cast<std::uint32_t>(record[offset + 2]) << 16 |
           static_cast<std::uint32_t>(record[offset + 3]) << 24;
}

}  // namespace

TrayFields trayFields(const platform::TrayRecord& record) {
    return TrayFields{field(record, 0),  field(record, 4),  field(record, 8),
                      field(record, 12), field(record, 16), field(record, 20)};
}

bool nativeTrayData(const platform::TrayRecord& record, const TrayHandles& handles, NOTIFYICONDATAA& out) {
    const TrayFields fields = trayFields(record);
    const HWND window = handles.window ? handles.window(fields.window) : nullptr;
    if (!window) return false;
    out = NOTIFYICONDATAA{};
    out.cbSize = sizeof(NOTIFYICONDATAA);
    out.hWnd = window;
    out.uID = fields.id;
    out.uFlags = fields.flags & kRecordFlags;
    out.uCallbackMessage = fields.callbackMessage;
    out.hIcon = (out.uFlags & NIF_ICON) && handles.icon ? handles.icon(fields.icon) : nullptr;
    const auto tipBegin = record.begin() + kTipOffset;
    const auto tipEnd = std::find(tipBegin, record.end(), std::uint8_t{0});
    static_assert(sizeof(out.szTip) > platform::TrayRecord().size() - kTipOffset, "the tip fits with its zero");
    std::copy(tipBegin, tipEnd, reinterpret_cast<unsigned char*>(out.szTip));
    return true;
}

}  // namespace fennelpad::win32
