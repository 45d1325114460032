/*
 * Builds tray records byte by byte and checks that ReadTrayIcon gets the window, id, flags,
 * callback message, icon and tip back out of them.
 */
#include "window/TrayIcon.h"

#include <gtest/gtest.h>

#include <cstring>

namespace fennelpad::test {
namespace {

void put(platform::TrayRecord& record, std::size_t offset, std::uint32_t value) {
    // Lowest byte first whatever the host's byte order: 0x00010203 at offset 4 leaves 03 02 01 00
    // in bytes 4 to 7.
    for (int i = 0; i < 4; ++i)
        record[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

TEST(TrayIconRecord, FieldsAreReadLittleEndianAtTheirOffsets) {
    platform::TrayRecord record{};
    put(record, 0, 89);
    put(record, 4, 0x00010203);
    put(record, 8, 1);
    put(record, 12, 7);
    put(record, 16, 512);
    put(record, 20, 0xA1B2C3D4);
    std::memcpy(record.data() + 24, "fennelpad", 10);

    const platform::TrayIconRequest request = ReadTrayIcon(record);
    EXPECT_EQ(request.window, 0x00010203u);
    EXPECT_EQ(request.id, 1u);
    EXPECT_EQ(request.flags, 7u);
    EXPECT_EQ(request.callbackMessage, 512u);
    EXPECT_EQ(request.icon, 0xA1B2C3D4u);
    EXPECT_EQ(request.tip, "fennelpad");
}

TEST(TrayIconRecord, TheTipEndsAtItsZeroByteOrFillsAll65Bytes) {
    platform::TrayRecord record{};
    // Four tip bytes, the zero, then four more that must not reach the result.
    std::memcpy(record.data() + 24, "\x83\x81\x83\x82\0tail", 9);
    EXPECT_EQ(ReadTrayIcon(record).tip, "\x83\x81\x83\x82");

    // With no zero left from offset 24 on, only the record's end can stop the tip.
    for (std::size_t i = 24; i < record.size(); ++i) record[i] = 'x';
    EXPECT_EQ(ReadTrayIcon(record).tip, std::string(65, 'x'));
}

}  // namespace
}  // namespace fennelpad::test
