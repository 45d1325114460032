// The memory query: the fields of /proc read as the kernel writes them, the smallest of what the system
// and the process's limits leave, and the limits of a real process.
#include "platform/posix/Memory.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace fennelpad::posix {
namespace {

constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kMiB = 1024 * kKiB;
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

TEST(MemoryQuery, KilobyteFieldsReadAsTheKernelWritesThem) {
    const std::string meminfo =
        "MemTotal:       16318428 kB\n"
        "MemFree:          812344 kB\n"
        "MemAvailable:    9876543 kB\n"
        "Buffers:               0 kB\n"
        "HugePages_Total:       0\n";
    const std::string status = "Name:\tfennelpad\nVmPeak:\t  300000 kB\nVmSize:\t  251234 kB\nVmData:\t   40960 kB\n";
    struct Case {
        const std::string* text;
        const char* name;
        std::optional<std::uint64_t> bytes;
    };
    const std::string odd[] = {
        "MemAvailable: 12 MB\n",                       // another unit
        "MemAvailable:\n",                             // no number
        "MemAvailable: 99999999999999999999999 kB\n",  // more than any count holds
        "XMemAvailable: 5 kB\nMemAvailableX: 6 kB\n",  // only the whole name counts
        "MemAvailable: 7 kB\r\n",
        "MemAvailable: 18014398509481984 kB\n",  // in range as kB, too large as bytes
    };
    const std::vector<Case> cases = {
        {&meminfo, "MemAvailable", 9876543 * kKiB},
        {&meminfo, "MemFree", 812344 * kKiB},
        {&meminfo, "Buffers", 0},
        {&meminfo, "HugePages_Total", std::nullopt},  // a count, not a size
        {&meminfo, "Cached", std::nullopt},
        {&status, "VmSize", 251234 * kKiB},
        {&status, "VmData", 40960 * kKiB},
        {&status, "Name", std::nullopt},
        {&odd[0], "MemAvailable", std::nullopt},
        {&odd[1], "MemAvailable", std::nullopt},
        {&odd[2], "MemAvailable", std::nullopt},
        {&odd[3], "MemAvailable", std::nullopt},
        {&odd[4], "MemAvailable", 7 * kKiB},
        {&odd[5], "MemAvailable", kMax},
    };
    for (const auto& c : cases) EXPECT_EQ(kilobyteField(*c.text, c.name), c.bytes) << c.name << " in " << *c.text;
}

TEST(MemoryQuery, TheSmallestOfWhatTheSystemAndEachLimitLeaveCounts) {
    struct Case {
        const char* name;
        MemoryFacts facts;
        std::uint64_t left;
    };
    const std::vector<Case> cases = {
        {"no limits", {8000 * kMiB, std::nullopt, 300 * kMiB, std::nullopt, 40 * kMiB}, 8000 * kMiB},
        {"address space", {8000 * kMiB, 1000 * kMiB, 300 * kMiB, std::nullopt, 40 * kMiB}, 700 * kMiB},
        {"data", {8000 * kMiB, std::nullopt, 300 * kMiB, 100 * kMiB, 40 * kMiB}, 60 * kMiB},
        {"the tighter limit", {8000 * kMiB, 1000 * kMiB, 300 * kMiB, 1000 * kMiB, 40 * kMiB}, 700 * kMiB},
        {"the system below both", {500 * kMiB, 4000 * kMiB, 300 * kMiB, 4000 * kMiB, 40 * kMiB}, 500 * kMiB},
        {"used beyond the limit", {8000 * kMiB, 200 * kMiB, 300 * kMiB, std::nullopt, 40 * kMiB}, 0},
        {"used exactly the limit", {8000 * kMiB, std::nullopt, 0, 40 * kMiB, 40 * kMiB}, 0},
        {"the system unknown", {std::nullopt, 1000 * kMiB, 300 * kMiB, std::nullopt, 0}, 700 * kMiB},
        {"nothing known", {std::nullopt, std::nullopt, 0, std::nullopt, 0}, kMax},
    };
    for (const auto& c : cases) EXPECT_EQ(memoryLeft(c.facts), c.left) << c.name;
}

TEST(MemoryQuery, TheFactsOfThisProcessAreItsOwn) {
    const MemoryFacts facts = currentMemoryFacts();
    ASSERT_TRUE(facts.systemAvailable.has_value()) << "/proc/meminfo says what is available";
    EXPECT_GT(*facts.systemAvailable, 0u);
    // One reading: the system's free memory moves between two readings while other tests run.
    EXPECT_LE(memoryLeft(facts), *facts.systemAvailable);
    EXPECT_GT(memoryAvailable(), 0u);
}

// A child process of this program (QtTestMain) sets its own soft limit to what it uses plus the given
// mebibytes (half what it uses, for a negative number) and says what the query gives then.
std::uint64_t availableUnderLimit(const char* resource, int extraMiB) {
    QProcess child;
    const QString extra = extraMiB < 0 ? QStringLiteral("below") : QString::number(extraMiB);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--memory-under-limit"), QString::fromLatin1(resource), extra});
    if (!child.waitForFinished(20000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return kMax;
    bool ok = false;
    const std::uint64_t said = child.readAllStandardOutput().trimmed().toULongLong(&ok);
    return ok ? said : kMax;
}

TEST(MemoryQuery, AProcessLimitBelowWhatTheSystemHasIsWhatIsLeft) {
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer ends a child whose allocation fails under a limit below what it uses.
    constexpr bool kBelowWorks = false;
#else
    constexpr bool kBelowWorks = true;
#endif
    struct Case {
        const char* resource;
        int extraMiB;
    };
    for (const Case c : {Case{"as", 64}, Case{"data", 48}, Case{"as", -1}, Case{"data", -1}}) {
        if (c.extraMiB < 0 && !kBelowWorks) continue;
        const std::uint64_t left = availableUnderLimit(c.resource, c.extraMiB);
        if (c.extraMiB < 0) {
            EXPECT_EQ(left, 0u) << c.resource << ": already using more than the limit";
            continue;
        }
        const auto limit = static_cast<std::uint64_t>(c.extraMiB) * kMiB;
        // What the child takes between reading its use and the query is small.
        EXPECT_LE(left, limit) << c.resource;
        EXPECT_GE(left, limit - 8 * kMiB) << c.resource;
    }
}

}  // namespace
}  // namespace fennelpad::posix
