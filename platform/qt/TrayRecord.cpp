#include "platform/qt/TrayRecord.h"

#include <algorithm>

namespace fennelpad::qt {

namespace {

constexpr std::size_t kTipOffset = 24;

std::uint32_t field(const platform::TrayRecord& record, std::size_t offset) {
    return static_cast<std::uint32_t>(record[offset]) | static_cast<std::uint32_t>(record[offset + 1]) << 8 |
           static_cast<std::uint32_t>(record[offset + 2]) << 16 |
           static_cast<std::uint32_t>(record[offset + 3]) << 24;
}

}  // namespace

TrayRequest parseTrayRecord(const platform::TrayRecord& record) {
    TrayRequest request;
    request.size = field(record, 0);
    request.window = field(record, 4);
    request.id = field(record, 8);
    request.flags = field(record, 12);
    request.callbackMessage = field(record, 16);
    request.icon = field(record, 20);
    const auto tipBegin = record.begin() + kTipOffset;
    const auto tipEnd = std::find(tipBegin, record.end(), std::uint8_t{0});
    request.tip.assign(tipBegin, tipEnd);
    return request;
}

}  // namespace fennelpad::qt
