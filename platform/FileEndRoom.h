#pragma once
// Room that every encoding of the memo for a file keeps behind its bytes: the UTF-8 byte-order mark (3) and
// the final CR LF (2) go in without another copy of what may be a 100 MB text. The code page converters of
// every adapter reserve it; the contract tests check that they do.

#include <cstddef>

namespace fennelpad::platform {

constexpr std::size_t kFileEndRoom = 8;

}  // namespace fennelpad::platform
