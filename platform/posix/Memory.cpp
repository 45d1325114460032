#include "platform/posix/Memory.h"

#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

namespace fennelpad::posix {

namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

std::string readProcFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::optional<std::uint64_t> softLimit(int resource) {
    rlimit limit{};
    if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
    return static_cast<std::uint64_t>(limit.rlim_cur);
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

namespace {

// "  123 kB" after a field's colon, in bytes; nothing when it is not that form or overflows.
std::optional<std::uint64_t> kilobytesOf(std::string_view value) {
    while (!value.empty() && isBlank(value.front())) value.remove_prefix(1);
    std::uint64_t number = 0;
    std::size_t digits = 0;
    for (; digits < value.size() && value[digits] >= '0' && value[digits] <= '9'; ++digits) {
        const auto digit = static_cast<std::uint64_t>(value[digits] - '0');
        if (number > (kMax - digit) / 10) return std::nullopt;
        number = number * 10 + digit;
    }
    if (digits == 0) return std::nullopt;
    value.remove_prefix(digits);
    while (!value.empty() && isBlank(value.front())) value.remove_prefix(1);
    while (!value.empty() && (isBlank(value.back()) || value.back() == '\r')) value.remove_suffix(1);
    if (value != "kB") return std::nullopt;
    return number > kMax / 1024 ? kMax : number * 1024;
}

}  // namespace

std::optional<std::uint64_t> kilobyteField(std::string_view text, std::string_view name) {
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        const bool named = line.size() > name.size() && line.substr(0, name.size()) == name && line[name.size()] == ':';
        if (named) return kilobytesOf(line.substr(name.size() + 1));
    }
    return std::nullopt;
}

std::uint64_t memoryLeft(const MemoryFacts& facts) {
    std::uint64_t left = facts.systemAvailable.value_or(kMax);
    const auto within = [&](const std::optional<std::uint64_t>& limit, std::uint64_t used) {
        if (limit) left = std::min(left, *limit > used ? *limit - used : 0);
    };
    within(facts.addressSpaceLimit, facts.addressSpaceUsed);
    within(facts.dataLimit, facts.dataUsed);
    return left;
}

MemoryFacts currentMemoryFacts() {
    MemoryFacts facts;
    const std::string meminfo = readProcFile("/proc/meminfo");
    // Kernels before 3.14 have no MemAvailable; what is free then is the nearest they say.
    facts.systemAvailable = kilobyteField(meminfo, "MemAvailable");
    if (!facts.systemAvailable) facts.systemAvailable = kilobyteField(meminfo, "MemFree");
    facts.addressSpaceLimit = softLimit(RLIMIT_AS);
    facts.dataLimit = softLimit(RLIMIT_DATA);
    if (facts.addressSpaceLimit || facts.dataLimit) {
        const std::string status = readProcFile("/proc/self/status");
        facts.addressSpaceUsed = kilobyteField(status, "VmSize").value_or(0);
        facts.dataUsed = kilobyteField(status, "VmData").value_or(0);
    }
    return facts;
}

}  // namespace fennelpad::posix
