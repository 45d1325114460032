#include "tests/core/CoreFixture.h"

#include "platform/cp932/Cp932.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdlib.h>
#include <sstream>

namespace fennelpad::test {

namespace fs = std::filesystem;

std::u16string u16(const std::string& s) {
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        char32_t cp;
        int extra;
        if (c < 0x80) cp = c, extra = 0;
        else if (c < 0xE0) cp = c & 0x1F, extra = 1;
        else if (c < 0xF0) cp = c & 0x0F, extra = 2;
        else cp = c & 0x07, extra = 3;
        ++i;
        for (int k = 0; k < extra && i < s.size(); ++k, ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string utf8(const std::u16string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size()) cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

CoreTest::CoreTest() {
    std::string name = (fs::temp_directory_path() / "fennelpad-core-XXXXXX").string();
    if (!::mkdtemp(name.data())) throw std::runtime_error("mkdtemp failed");
    folder = name;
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

std::vector<std::string> CoreTest::prompts() const {
    std::vector<std::string> out;
    for (const auto& call : const_cast<fake::FakePlatform&>(fake).msgBoxes().calls()) out.push_back(utf8(call.prompt));
    return out;
}

int CoreTest::promptCount(const std::string& prompt) const {
    const auto all = prompts();
    return static_cast<int>(std::count(all.begin(), all.end(), prompt));
}

}  // namespace fennelpad::test
