#pragma once
// The program on the fake platform, in a fresh program folder on disk per test.

#include "app/App.h"
#include "platform/fake/FakePlatform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>

namespace fennelpad {

// Failure messages show the stored byte.
inline void PrintTo(StayOnTop value, std::ostream* os) { *os << static_cast<int>(value); }
inline void PrintTo(NoticeState value, std::ostream* os) { *os << static_cast<int>(value); }

}  // namespace fennelpad

namespace fennelpad::test {

std::u16string u16(const std::string& utf8);
std::string utf8(const std::u16string& text);
std::string readBytes(const std::filesystem::path& path);
void writeBytes(const std::filesystem::path& path, const std::string& bytes);

// Each prefix names a line of the call log that comes after the line of the prefix before it, from
// line `from` on. A missing line fails, as a line out of order does.
::testing::AssertionResult inOrder(const fake::CallLog& log, std::initializer_list<std::string> prefixes,
                                   std::size_t from = 0);

class CoreTest : public ::testing::Test {
protected:
    CoreTest();
    ~CoreTest() override;

    // Starts the program: frmMain is created and its Load runs.
    void start();
    // Starts the way a later run does: a settings file with notice shown, so no notice window.
    void startQuietly(const std::string& settings = "1\r\n\r\n\r\n0\r\n");

    // The user brings the window back from the tray icon.
    void restore() { ASSERT_TRUE(fake.userPressesTrayIcon()); }
    fake::FakeForm& main() { return fake.form("frmMain"); }
    fake::FakeControl& ctl(int id) { return main().control(id); }
    void typeText(const std::u16string& text) { ASSERT_TRUE(main().userTypes(Text1, text)); }
    // The prompts of every message box so far, as UTF-8.
    std::vector<std::string> prompts() const;
    // The newest message box; a test with none fails here instead of crashing.
    fake::MsgBoxCall lastBox() const;
    std::string lastPrompt() const { return utf8(lastBox().prompt); }
    int promptCount(const std::string& prompt) const;
    std::filesystem::path settingsFile() const { return folder / "fennelpad.txt"; }
    std::filesystem::path hozon() const { return folder / "HozonData"; }
    // Holds Busy as the quick save does while it looks past the taken name 2024-05-01-13-45-09.txt, running
    // `during` in its yield.
    void duringQuickSaveSearch(std::function<void()> during);

    std::filesystem::path folder;  // the program's folder
    fake::FakePlatform fake;
    std::unique_ptr<App> app;
};

}  // namespace fennelpad::test
