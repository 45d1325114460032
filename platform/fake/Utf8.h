#pragma once
// UTF-8 for the call log and for paths taken from the C++ library; the port itself is UTF-16.

#include <string>
#include <string_view>

namespace fennelpad::fake {

// A lone surrogate becomes U+FFFD.
std::string toUtf8(std::u16string_view text);
// A malformed sequence becomes U+FFFD.
std::u16string fromUtf8(std::string_view text);

}  // namespace fennelpad::fake
