// Reading another program's clipboard on X11 (X11Clipboard) from owners that behave and owners that do
// not: one that drips its text, one that never ends it, one that sends more than the reader takes. This
// test program starts its own Xvfb; each owner is a qt_clipboard_owner process, which says when the reader
// has gone away in the middle of a transfer and how much it had sent by then.
#include "PrivateDesktop.h"

#include "platform/qt/X11Clipboard.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// Texts in failures as their characters, a long one by its length.
QT_BEGIN_NAMESPACE
void PrintTo(const QString& text, std::ostream* out) {
    if (text.size() > 60) {
        *out << text.size() << " characters";
    } else {
        *out << '"' << text.toStdString() << '"';
    }
}
QT_END_NAMESPACE

namespace {

using namespace std::chrono_literals;
using fennelpad::qt::X11Clipboard;
using fennelpad::qt::test::Pipe;
using fennelpad::qt::test::PrivateDesktop;
using fennelpad::qt::test::Process;
using fennelpad::qt::test::readLine;

constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kMiB = 1024 * kKiB;
// Long enough that only what an owner does ends a reading, never a slow machine.
constexpr auto kGenerous = 20s;

// An owner that holds the clipboard from its construction on: a qt_clipboard_owner process, whose output
// is read line by line.
class Owner {
public:
    explicit Owner(std::vector<std::string> args) : process_(withProgram(std::move(args)), {.output = output_.write}) {
        output_.closeWrite();
        ready_ = readLine(output_.read, 20s) == "ready";
    }
    bool ready() const { return ready_; }

    // What the owner says next about a transfer in parts: "sent N" or "gone N".
    std::optional<std::string> report() { return readLine(output_.read, 10s); }

    // The bytes it had sent when the reader went away; nothing when it says something else.
    std::optional<std::uint64_t> goneAfter() {
        const std::optional<std::string> said = report();
        if (!said || said->rfind("gone ", 0) != 0) return std::nullopt;
        return std::stoull(said->substr(5));
    }

private:
    static std::vector<std::string> withProgram(std::vector<std::string> args) {
        args.insert(args.begin(), FENNELPAD_CLIPBOARD_OWNER);
        return args;
    }
    Pipe output_;
    Process process_;
    bool ready_ = false;
};

std::optional<QString> read(std::chrono::milliseconds patience, std::optional<std::uint64_t> maxBytes = {}) {
    X11Clipboard clipboard(patience, maxBytes);
    return clipboard.text();
}

std::string number(std::uint64_t n) { return std::to_string(n); }

// What --fill sends.
QString filled(std::uint64_t length) {
    QString text(static_cast<qsizetype>(length), QChar());
    for (std::uint64_t k = 0; k < length; ++k)
        text[static_cast<qsizetype>(k)] = QLatin1Char(static_cast<char>('a' + k % 26));
    return text;
}

// The soft data limit of this process, for as long as it lives.
class DataLimit {
public:
    explicit DataLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_DATA, &before_);
        rlimit lowered = before_;
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_DATA, &lowered);
    }
    ~DataLimit() { ::setrlimit(RLIMIT_DATA, &before_); }
    DataLimit(const DataLimit&) = delete;
    DataLimit& operator=(const DataLimit&) = delete;

    // What the process holds of its data now, in bytes.
    static std::uint64_t used() {
        std::ifstream in("/proc/self/status");
        for (std::string line; std::getline(in, line);)
            if (line.rfind("VmData:", 0) == 0) return std::stoull(line.substr(7)) * kKiB;
        return 0;
    }

private:
    rlimit before_{};
};

const std::string kJapanese = "日本語のメモ、改行も\nそのまま。";

TEST(X11Clipboard, AnOwnersTextArrivesWhole) {
    struct Case {
        const char* name;
        std::vector<std::string> owner;
        std::optional<std::uint64_t> maxBytes;
        QString text;
        bool incremental;
    };
    const std::string latin1 = "caf\xE9";
    const std::vector<Case> cases = {
        {"one property", {"--text", "memo line"}, {}, QStringLiteral("memo line"), false},
        {"Japanese", {"--text", kJapanese}, {}, QString::fromStdString(kJapanese), false},
        // Chunks of four bytes cut the three-byte characters apart.
        {"Japanese in parts", {"--text", kJapanese, "--chunk", "4"}, {}, QString::fromStdString(kJapanese), true},
        {"parts of one byte", {"--text", kJapanese, "--chunk", "1"}, {}, QString::fromStdString(kJapanese), true},
        {"many parts", {"--fill", number(3 * kMiB), "--chunk", number(64 * kKiB)}, {}, filled(3 * kMiB), true},
        {"Latin-1 only", {"--text", latin1, "--targets", "string"}, {}, QString::fromLatin1("caf\xE9"), false},
        {"text/plain only", {"--text", kJapanese, "--targets", "plain"}, {}, QString::fromStdString(kJapanese), false},
        {"UTF-8 before Latin-1",
         {"--text", kJapanese, "--targets", "string,utf8"},
         {},
         QString::fromStdString(kJapanese),
         false},
        {"no list of targets",
         {"--text", kJapanese, "--targets", "refuse"},
         {},
         QString::fromStdString(kJapanese),
         false},
        {"exactly the limit", {"--fill", number(100 * kKiB)}, 100 * kKiB, filled(100 * kKiB), false},
        {"exactly the limit in parts",
         {"--fill", number(100 * kKiB), "--chunk", "1000"},
         100 * kKiB,
         filled(100 * kKiB),
         true},
        {"a header under a limit below its size", {"--text", "ab", "--chunk", "1"}, 2, QStringLiteral("ab"), true},
    };
    for (const Case& c : cases) {
        Owner owner(c.owner);
        ASSERT_TRUE(owner.ready()) << c.name;
        const std::optional<QString> text = read(kGenerous, c.maxBytes);
        EXPECT_EQ(text, c.text) << c.name;
        if (c.incremental) {
            EXPECT_EQ(owner.report(), "sent " + number(static_cast<std::uint64_t>(c.text.toUtf8().size()))) << c.name;
        }
    }
}

TEST(X11Clipboard, NobodyOwningTheClipboardMeansNoText) { EXPECT_EQ(read(kGenerous), QString()); }

// More than the limit: no text, and the owner is left nowhere to send the rest, having sent at most
// the part that went over.
TEST(X11Clipboard, ATextOverTheLimitCountsAsNone) {
    constexpr std::uint64_t kLimit = kMiB;
    constexpr std::uint64_t kPart = 64 * kKiB;
    struct Case {
        const char* name;
        std::vector<std::string> owner;
        std::uint64_t limit;
        std::optional<std::uint64_t> mostSent;  // for parts
    };
    const std::vector<Case> cases = {
        {"one property a byte over", {"--fill", number(kLimit + 1)}, kLimit, {}},
        {"one property far over", {"--fill", number(8 * kLimit)}, kLimit, {}},
        {"a byte over a limit of none", {"--text", "x"}, 0, {}},
        // Taking the header asks for the first part, which may be on its way when the reader goes.
        {"parts announced as over", {"--fill", number(4 * kLimit), "--chunk", number(kPart)}, kLimit, kPart},
        {"parts announced as less, a byte over",
         {"--fill", number(kLimit + 1), "--chunk", number(kPart), "--hint", "10"},
         kLimit,
         kLimit + kPart},
        {"a last part over",
         {"--fill", number(kLimit + 1), "--chunk", number(kLimit + 1), "--hint", "1"},
         kLimit,
         kLimit + 1},
        {"parts without end", {"--endless", "--chunk", number(kPart)}, kLimit, kLimit + kPart},
    };
    for (const Case& c : cases) {
        Owner owner(c.owner);
        ASSERT_TRUE(owner.ready()) << c.name;
        // Alive while the owner is asked, so that only the reading's own end can have told it.
        X11Clipboard clipboard(kGenerous, c.limit);
        EXPECT_EQ(clipboard.text(), QString()) << c.name;
        if (!c.mostSent) continue;
        const std::optional<std::uint64_t> sent = owner.goneAfter();
        ASSERT_TRUE(sent) << c.name << ": the owner still has a window to send to";
        EXPECT_LE(*sent, *c.mostSent) << c.name;
    }
}

// The patience bounds the whole reading, however steadily the parts come.
TEST(X11Clipboard, ADripEndsWithThePatience) {
    struct Case {
        const char* name;
        std::vector<std::string> owner;
        std::chrono::milliseconds patience;
    };
    // Each part comes well within the patience; the whole would take several times it.
    const std::vector<Case> cases = {
        {"a byte every 300 ms", {"--fill", "20", "--chunk", "1", "--every", "300"}, 1000ms},
        {"a part every 100 ms", {"--fill", "40", "--chunk", "1", "--every", "100"}, 500ms},
    };
    for (const Case& c : cases) {
        Owner owner(c.owner);
        ASSERT_TRUE(owner.ready()) << c.name;
        X11Clipboard clipboard(c.patience, kMiB);
        EXPECT_EQ(clipboard.text(), QString()) << c.name;
        const std::optional<std::uint64_t> sent = owner.goneAfter();
        ASSERT_TRUE(sent) << c.name << ": the owner still has a window to send to";
        EXPECT_LT(*sent, std::stoull(c.owner[1])) << c.name;
    }
}

// A reading given up leaves nothing behind for the next: with the same owner, and with a new one.
TEST(X11Clipboard, TheReadingAfterOneGivenUpStartsAfresh) {
    X11Clipboard clipboard(kGenerous, kMiB);
    {
        Owner endless({"--endless", "--chunk", number(64 * kKiB)});
        ASSERT_TRUE(endless.ready());
        for (int reading = 0; reading < 2; ++reading) {
            EXPECT_EQ(clipboard.text(), QString()) << reading;
            EXPECT_TRUE(endless.goneAfter()) << reading;
        }
    }
    Owner owner({"--text", kJapanese, "--chunk", "5"});
    ASSERT_TRUE(owner.ready());
    EXPECT_EQ(clipboard.text(), QString::fromStdString(kJapanese));
    EXPECT_EQ(owner.report(), "sent " + number(kJapanese.size()));
}

// Without a limit of the caller's, a reading takes what the memory left holds as a text, at most
// kDefaultMaxBytes.
TEST(X11Clipboard, WithoutALimitMemoryDecides) {
    constexpr std::uint64_t kText = 6 * kMiB;
    const std::vector<std::string> honest = {"--fill", number(kText), "--chunk", number(256 * kKiB)};
    {
        // Room for a text of about 4 MiB.
        const DataLimit limit(DataLimit::used() + 48 * kMiB);
        {
            Owner owner(honest);
            ASSERT_TRUE(owner.ready());
            X11Clipboard clipboard(kGenerous);
            EXPECT_EQ(clipboard.text(), QString());
            const std::optional<std::uint64_t> sent = owner.goneAfter();
            ASSERT_TRUE(sent);
            EXPECT_LE(*sent, 256 * kKiB) << "the announced size is refused at once";
        }
        Owner small({"--fill", number(2 * kMiB), "--chunk", number(256 * kKiB)});
        ASSERT_TRUE(small.ready());
        const std::optional<QString> text = read(kGenerous);
        ASSERT_TRUE(text);
        EXPECT_EQ(static_cast<std::uint64_t>(text->size()), 2 * kMiB);
    }
    {
        Owner owner(honest);
        ASSERT_TRUE(owner.ready());
        const std::optional<QString> text = read(kGenerous);
        ASSERT_TRUE(text);
        EXPECT_EQ(static_cast<std::uint64_t>(text->size()), kText) << "with the memory back";
    }
    // Announced as small, so that the limit is met only by reading.
    Owner huge({"--fill", number(X11Clipboard::kDefaultMaxBytes + 1), "--chunk", number(kMiB), "--hint", "1"});
    ASSERT_TRUE(huge.ready());
    X11Clipboard clipboard(kGenerous);
    EXPECT_EQ(clipboard.text(), QString());
    const std::optional<std::uint64_t> sent = huge.goneAfter();
    ASSERT_TRUE(sent);
    EXPECT_LE(*sent, X11Clipboard::kDefaultMaxBytes + kMiB);
}

// Xvfb for the whole program, on a private runtime folder.
class Display : public ::testing::Environment {
public:
    void SetUp() override {
        desktop_ = std::make_unique<PrivateDesktop>("clipboard");
        ASSERT_TRUE(desktop_->startX({"-screen", "0", "640x480x24"})) << "Xvfb did not start";
        desktop_->useInThisProcess();
        // A reading whose limit is broken ends in this test's failure, not the machine's.
        rlimit data{};
        ::getrlimit(RLIMIT_DATA, &data);
        const rlim_t bound = DataLimit::used() + 2048 * kMiB;
        if (data.rlim_cur == RLIM_INFINITY || data.rlim_cur > bound) data.rlim_cur = bound;
        ::setrlimit(RLIMIT_DATA, &data);
    }
    void TearDown() override { desktop_.reset(); }

private:
    std::unique_ptr<PrivateDesktop> desktop_;
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!GTEST_FLAG_GET(list_tests)) {
        if (fennelpad::qt::test::missingProgram({"Xvfb"})) {
            std::fprintf(stderr, "qt_clipboard_tests: Xvfb is missing (scripts/deps.sh test installs it)\n");
            return 1;
        }
        ::testing::AddGlobalTestEnvironment(new Display);
    }
    return RUN_ALL_TESTS();
}
