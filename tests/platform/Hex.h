#pragma once
// Bytes and UTF-16 units as hexadecimal text, so that a failing comparison shows what differs.

#include <cstdio>
#include <string>

namespace fennelpad::test {

inline std::string hex(const std::string& bytes) {
    std::string out;
    char part[4];
    for (const unsigned char c : bytes) {
        std::snprintf(part, sizeof part, "%02X ", c);
        out += part;
    }
    return out;
}

inline std::string hex(const std::u16string& units) {
    std::string out;
    char part[8];
    for (const char16_t u : units) {
        std::snprintf(part, sizeof part, "%04X ", static_cast<unsigned>(u));
        out += part;
    }
    return out;
}

}  // namespace fennelpad::test
