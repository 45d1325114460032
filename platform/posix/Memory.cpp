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

std::optional<std::uint64_t> kilobyteField(std::string_view text, std::string_view name) {
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line.size() <= name.size() || line.substr(0, name.size()) != name || line[name.size()] != ':')
            continue;
        line.remove_prefix(name.size() + 1);
        while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
        std::uint64_t value = 0;
        std::size_t digits = 0;
        for (; digits < line.size() && line[digits] >= '0' && line[digits] <= '9'; ++digits) {
            const auto digit = static_cast<std::uint64_t>(line[digits] - '0');
            if (value > (kMax - digit) / 10) return std::nullopt;
            value = value * 10 + digit;
        }
        if (digits == 0) return std::nullopt;
        line.remove_prefix(digits);
        while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
        while (!line.empty() && (isBlank(line.back()) || line.back() == '\r')) line.remove_suffix(1);
        if (line != "kB") return std::nullopt;
        if (value > kMax / 1024) return kMax;
        return value * 1024;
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
