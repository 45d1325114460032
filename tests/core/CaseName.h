#pragma once
// The names of the cases of a table: each row carries its own.

#include <gtest/gtest.h>

#include <string>

namespace fennelpad::test {

// The row's `name`, with every character that a test name may not hold (anything but an ASCII letter, a
// digit or '_') turned into '_', so that a row may be named in words.
template <class Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    for (const char c : std::string(info.param.name)) {
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        name += allowed ? c : '_';
    }
    return name;
}

}  // namespace fennelpad::test
