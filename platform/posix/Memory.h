#pragma once
// How much memory the process may still take on Linux: what the system has free, and what the process's
// own address-space and data limits leave of them.

#include <cstdint>
#include <optional>
#include <string_view>

namespace fennelpad::posix {

// What the query is made of, in bytes; a fact that is missing is unknown and a limit that is missing is
// unlimited.
struct MemoryFacts {
    std::optional<std::uint64_t> systemAvailable;
    std::optional<std::uint64_t> addressSpaceLimit;
    std::uint64_t addressSpaceUsed = 0;
    std::optional<std::uint64_t> dataLimit;
    std::uint64_t dataUsed = 0;
};

// The value of a "Name:   1234 kB" line of /proc/meminfo or /proc/PID/status, in bytes.
std::optional<std::uint64_t> kilobyteField(std::string_view text, std::string_view name);

// The smallest of what the system has and what each limit leaves; the largest number when nothing is known.
std::uint64_t memoryLeft(const MemoryFacts& facts);

// The facts of this process now.
MemoryFacts currentMemoryFacts();

inline std::uint64_t memoryAvailable() { return memoryLeft(currentMemoryFacts()); }

}  // namespace fennelpad::posix
