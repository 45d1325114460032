#include "tests/core/CoreFixture.h"

#include "platform/fake/TempFolder.h"
#include "platform/utf8/Utf8.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

namespace fennelpad::test {

namespace fs = std::filesystem;

std::u16string u16(const std::string& text) { return utf8::fromUtf8(text); }

std::string utf8(const std::u16string& text) { return utf8::toUtf8(text); }

std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

CoreTest::CoreTest() {
    folder = fake::freshTempFolder("fennelpad-core");
    fake.setAppPath(u16(folder.string()));
    app = std::make_unique<App>(fake);
}

CoreTest::~CoreTest() {
    app.reset();
    std::error_code ignored;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(folder, ignored);
}

void CoreTest::start() { app->start(); }

void CoreTest::startQuietly(const std::string& settings) {
    writeBytes(settingsFile(), settings);
    start();
}

void CoreTest::duringQuickSaveSearch(std::function<void()> during) {
    fs::create_directories(hozon());
    writeBytes(hozon() / "2024-05-01-13-45-09.txt", "x");
    fake.pushTime(platform::LocalTime{2024, 5, 1, 13, 45, 9});
    fake.post(std::move(during));
    app->frmMain.Command2_Click();
}

std::vector<std::string> CoreTest::prompts() const {
    std::vector<std::string> out;
    for (const auto& call : const_cast<fake::FakePlatform&>(fake).msgBoxes().calls()) out.push_back(utf8(call.prompt));
    return out;
}

fake::MsgBoxCall CoreTest::lastBox() const {
    const auto& calls = const_cast<fake::FakePlatform&>(fake).msgBoxes().calls();
    if (calls.empty()) {
        ADD_FAILURE() << "no message box was shown";
        return fake::MsgBoxCall{u"<no message box>",      platform::MsgBoxStyle{},         u"",
                                platform::MsgBoxAnswer{}, platform::BoxLayer::OverProgram, 0};
    }
    return calls.back();
}

::testing::AssertionResult inOrder(const fake::CallLog& log, std::initializer_list<std::string> prefixes,
                                   std::size_t from) {
    std::size_t at = from;
    const std::string* previous = nullptr;
    for (const std::string& prefix : prefixes) {
        const std::size_t found = log.find(prefix, at);
        if (found == fake::CallLog::npos) {
            const bool anywhere = log.find(prefix, from) != fake::CallLog::npos;
            return ::testing::AssertionFailure()
                   << "\"" << prefix << "\" " << (anywhere ? "comes before" : "is missing after")
                   << (previous ? " \"" + *previous + "\"" : std::string(" the start"));
        }
        at = found + 1;
        previous = &prefix;
    }
    return ::testing::AssertionSuccess();
}

int CoreTest::promptCount(const std::string& prompt) const {
    const auto all = prompts();
    return static_cast<int>(std::count(all.begin(), all.end(), prompt));
}

}  // namespace fennelpad::test
