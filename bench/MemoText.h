#pragma once
// The benchmark's memo: lines of mixed Japanese and ASCII text with CR LF breaks, all of it in code
// page 932, made from a fixed seed so that every run works on the same bytes.

#include <cstddef>
#include <string>

namespace fennelpad::bench {

// Code page 932 bytes of whole lines, at most `bytes` long and within one line of it.
std::string MemoBytes(std::size_t bytes);

}  // namespace fennelpad::bench
