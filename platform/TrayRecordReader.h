#pragma once
// The fields of the 89-byte notification-area record, read back by the adapters that pass it to their
// desktop's tray.

#include "platform/Types.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace fennelpad::platform {

struct TrayRecordFields {
    std::uint32_t size = 0;
    std::uint32_t window = 0;
    std::uint32_t id = 0;
    std::uint32_t flags = 0;
    std::uint32_t callbackMessage = 0;
    std::uint32_t icon = 0;
    std::string tip;  // the ANSI bytes up to the first zero byte (all 65 when there is none)
};

constexpr std::uint32_t kNifMessage = 1, kNifIcon = 2, kNifTip = 4;

// Little-endian fields: cbSize @0, hWnd @4, uID @8, uFlags @12, uCallbackMessage @16, hIcon @20;
// szTip @24, 65 bytes.
inline TrayRecordFields readTrayRecord(const TrayRecord& record) {
    auto field = [&](std::size_t offset) {
        return static_cast<std::uint32_t>(record[offset]) | static_cast<std::uint32_t>(record[offset + 1]) << 8 |
               static_cast<std::uint32_t>(record[offset + 2]) << 16 |
               static_cast<std::uint32_t>(record[offset + 3]) << 24;
    };
    TrayRecordFields fields{field(0), field(4), field(8), field(12), field(16), field(20), {}};
    constexpr std::size_t kTipOffset = 24;
    const auto tipBegin = record.begin() + kTipOffset;
    fields.tip.assign(tipBegin, std::find(tipBegin, record.end(), std::uint8_t{0}));
    return fields;
}

}  // namespace fennelpad::platform
