#include "window/TrayIcon.h"

#include "base/Services.h"

#include <algorithm>

namespace fennelpad {

using namespace platform;

namespace {
void put32(TrayRecord& record, std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) record[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}
std::uint32_t get32(const TrayRecord& record, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(record[offset + i]) << (8 * i);
    return value;
}
}  // namespace

TrayRecord MakeTrayIcon(AnsiCodePage& codePage, Form& frmMain) {
    TrayRecord record{};
    put32(record, 0, kTrayRecordSize);
    put32(record, 4, frmMain.hWnd());
    put32(record, 8, kTrayIconId);
    put32(record, 12, kTrayFlags);
    put32(record, 16, kTrayCallbackMessage);
    put32(record, 20, frmMain.iconHandle());

    std::u16string tip = kAppTitle;
    tip.push_back(u'\0');
    const std::string bytes = codePage.toAnsi(tip);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i >= kTrayTipLength) throw Failure("tray tip longer than 65 bytes");
        record[kTrayTipOffset + i] = static_cast<std::uint8_t>(bytes[i]);
    }
    return record;
}

TrayIconRequest ReadTrayIcon(const TrayRecord& record) {
    TrayIconRequest request;
    request.window = get32(record, 4);
    request.id = get32(record, 8);
    request.flags = get32(record, 12);
    request.callbackMessage = get32(record, 16);
    request.icon = get32(record, 20);
    const auto tipBegin = record.begin() + kTrayTipOffset;
    request.tip.assign(tipBegin, std::find(tipBegin, record.end(), std::uint8_t{0}));
    return request;
}

}  // namespace fennelpad
