// Reading another program's clipboard on X11 (X11Clipboard) from owners that behave and owners that do
// not: one that drips its text, one that never ends it, one that sends more than the reader takes. This
// test program starts its own Xvfb; each owner is a qt_clipboard_owner process, which says when the reader
// has gone away in the middle of a transfer and how much it had sent by then.
#include "platform/qt/X11Clipboard.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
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

constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kMiB = 1024 * kKiB;
// Long enough that only what an owner does ends a reading, never a slow machine.
constexpr auto kGenerous = 20s;

// A child process with its output on a pipe, read line by line; ended with SIGTERM by the destructor,
// and by the kernel should the test die first.
class Child {
public:
    explicit Child(const std::vector<std::string>& argv, int outputFd = 1) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        out_ = fds[0];
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) ::_exit(127);
            ::dup2(fds[1], outputFd);
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execvp(args[0], args.data());
            ::_exit(127);
        }
        ::close(fds[1]);
    }
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The next line of its output; nothing when none comes within `bound` or the output ends.
    std::optional<std::string> line(std::chrono::milliseconds bound = 10s) {
        const auto until = std::chrono::steady_clock::now() + bound;
        for (;;) {
            if (const std::size_t end = buffer_.find('\n'); end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return line;
            }
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (out_ < 0 || left.count() <= 0) return std::nullopt;
            pollfd fd{out_, POLLIN, 0};
            if (::poll(&fd, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return std::nullopt;
            if (fd.revents == 0) continue;
            char chunk[256];
            const ssize_t got = ::read(out_, chunk, sizeof chunk);
            if (got == 0) return std::nullopt;
            if (got > 0) buffer_.append(chunk, static_cast<std::size_t>(got));
        }
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string buffer_;
};

// An owner that holds the clipboard from its construction on.
class Owner {
public:
    explicit Owner(std::vector<std::string> args) : process_(withProgram(std::move(args))) {
        ready_ = process_.line(20s) == "ready";
    }
    bool ready() const { return ready_; }

    // What the owner says next about a transfer in parts: "sent N" or "gone N".
    std::optional<std::string> report() { return process_.line(); }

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
    Child process_;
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
        std::string pattern = (std::filesystem::temp_directory_path() / "fennelpad-clipboard-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        folder_ = pattern;
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
        // Without -noreset the server resets whenever its last client leaves, as each owner does, and the
        // next owner that connects in that moment is refused.
        server_ = std::make_unique<Child>(std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0",
                                                                   "640x480x24", "-nolisten", "tcp", "-noreset"},
                                          3);
        const std::optional<std::string> number = server_->line(30s);
        ASSERT_TRUE(number && !number->empty()) << "Xvfb did not start";
        ::setenv("DISPLAY", (":" + *number).c_str(), 1);
        // A reading whose limit is broken ends in this test's failure, not the machine's.
        rlimit data{};
        ::getrlimit(RLIMIT_DATA, &data);
        const rlim_t bound = DataLimit::used() + 2048 * kMiB;
        if (data.rlim_cur == RLIM_INFINITY || data.rlim_cur > bound) data.rlim_cur = bound;
        ::setrlimit(RLIMIT_DATA, &data);
    }
    void TearDown() override {
        server_.reset();
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }

private:
    std::string folder_;
    std::unique_ptr<Child> server_;
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!GTEST_FLAG_GET(list_tests)) {
        if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) {
            std::fprintf(stderr, "qt_clipboard_tests: Xvfb is missing (scripts/deps.sh test installs it)\n");
            return 1;
        }
        ::testing::AddGlobalTestEnvironment(new Display);
    }
    return RUN_ALL_TESTS();
}
