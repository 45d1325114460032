#pragma once
// The benchmark's memo: lines of mixed Japanese and ASCII text with CR LF breaks, all of it in code
// page 932, made from a fixed seed so that every run works on the same bytes.

#include <cstddef>
#include <string>

namespace fennelpad::bench {

// Code page 932 bytes of whole lines, at most `bytes` long and within one line of it.
std::string MemoBytes(std::size_t bytes);

// One line of exactly `bytes` ASCII characters and no line break: words of 2 to 10 letters and digits
// between single spaces, or with `spaces` false the same characters with no space at all (as in
// encoded data).
std::string LongLineBytes(std::size_t bytes, bool spaces);

// Japanese without spaces or line breaks, `units` UTF-16 units, from the memo's characters.
std::u16string JapaneseLine(std::size_t units);

}  // namespace fennelpad::bench
