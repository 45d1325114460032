// Any bytes as the settings file: start-up reads them, the program runs on and writes a well-formed file.

#include "app/App.h"
#include "platform/fake/FakePlatform.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const std::filesystem::path& folder() {
    static const std::filesystem::path path = [] {
        std::string name = (std::filesystem::temp_directory_path() / "fennelpad-fuzz-XXXXXX").string();
        if (!::mkdtemp(name.data())) std::abort();
        return std::filesystem::path(name);
    }();
    return path;
}

std::u16string widen(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

bool isDigits(const std::string& line) {
    for (char c : line)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path file = folder() / "fennelpad.txt";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    fennelpad::fake::FakePlatform fake;
    fake.setAppPath(widen(folder().string()));
    fennelpad::App app(fake);
    app.start();
    if (!app.frmMain.loaded()) std::abort();  // a settings file never ends the program
    app.frmMain.form().close(fennelpad::platform::vbAppWindows);

    // What shutdown wrote is four lines of digits, whatever was read.
    std::ifstream in(file, std::ios::binary);
    std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t lines = 0;
    for (std::size_t start = 0; start < written.size(); ++lines) {
        const std::size_t end = written.find("\r\n", start);
        if (end == std::string::npos || !isDigits(written.substr(start, end - start))) std::abort();
        start = end + 2;
    }
    if (lines != 4) std::abort();
    return 0;
}
