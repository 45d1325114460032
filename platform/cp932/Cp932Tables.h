#pragma once
// The code page 932 tables that make_tables.py writes into Cp932Tables.cpp.

#include <cstdint>

namespace fennelpad::cp932::tables {

// Pair columns run over the trail bytes 40..FC.
inline constexpr int trailFirst = 0x40;
inline constexpr int trailCount = 0xFC - trailFirst + 1;

// The character of each byte that stands alone; 0 for lead bytes.
extern const std::uint16_t decodeSingle[256];
// 0 for a byte that stands alone, otherwise 1 + its row in decodeDouble.
extern const std::uint8_t leadRow[256];
// Whether a byte is one of decodeDouble's columns: the second byte of a pair that may have a character.
extern const bool isTrail[256];
// The character of each pair, by lead row and trail byte - trailFirst; 0 when the pair has none.
extern const std::uint16_t decodeDouble[][trailCount];

// The code of each unit from U+0080 on, found as encodeBlock[encodePage[unit >> 8]][unit & 0xFF]:
// 0 for no code, below 0x100 a single byte, otherwise lead byte * 0x100 + trail byte.
extern const std::uint8_t encodePage[256];
extern const std::uint16_t encodeBlock[][256];

}  // namespace fennelpad::cp932::tables
