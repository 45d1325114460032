#include "settings/Settings.h"

#include "base/Folders.h"
#include "window/Layout.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace fennelpad {

using namespace platform;

namespace {
const std::u16string kSettingsMissing = u"「fennelpad.txt」が見つかりません。";
const std::u16string kSettingsUnreadable = u"ファイルオープンエラー。";
constexpr std::size_t kSettingsLines = 4;
// The four lines need a few bytes; a huge file costs no more than this to start with.
constexpr std::size_t kSettingsReadLimit = 64 * 1024;

std::u16string settingsPath(const AppState& state) { return state.SettingsFolder + kSettingsFileName; }

// A stored byte as its decimal digits.
std::u16string digits(std::uint8_t value) {
    const std::string ascii = std::to_string(value);
    return {ascii.begin(), ascii.end()};
}

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
}  // namespace

double NumberOf(std::u16string_view line) {
    std::size_t i = 0;
    while (i < line.size() && line[i] == u' ') ++i;
    bool negative = false;
    if (i < line.size() && (line[i] == u'+' || line[i] == u'-')) negative = line[i++] == u'-';
    std::string number;
    bool point = false;
    for (; i < line.size(); ++i) {
        if (isDigit(line[i])) {
            number += static_cast<char>(line[i]);
        } else if (line[i] == u'.' && !point) {
            point = true;
            number += '.';
        } else {
            break;
        }
    }
    if (number.find_first_of("0123456789") == std::string::npos) return 0.0;
    const double value = std::strtod(number.c_str(), nullptr);
    return negative ? -value : value;
}

std::uint8_t ByteOf(double number) {
    const double rounded = std::nearbyint(number);
    if (!(rounded >= 0.0 && rounded <= 255.0)) throw Failure("value out of byte range");
    return static_cast<std::uint8_t>(rounded);
}

std::vector<std::u16string_view> LinesOf(std::u16string_view text) {
    std::vector<std::u16string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find(u"\r\n", start);
        if (end == std::u16string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

float SizeOf(double number, float workArea) {
    // A size stored on a larger screen is taken as far as this one allows; one that no screen can show
    // would make a window mostly off screen that costs gigabytes.
    if (std::isnan(number)) throw Failure("the size is not a number");
    return static_cast<float>(std::min(number, static_cast<double>(workArea)));
}

void LoadSettings(const Services& port, Form& frmMain, AppState& state) {
    try {
        std::u16string path = settingsPath(state);
        if (port.files.entryKind(path) == EntryKind::None) {
            const bool inUserFolders = state.SettingsFolder != state.AppFolder;
            const std::u16string beside = state.AppFolder + kSettingsFileName;
            // Until the user's folder holds a file of its own, one beside the program (a portable copy on
            // read-only media, or one an administrator placed) is read; the close writes the user's.
            if (inUserFolders && port.files.entryKind(beside) != EntryKind::None) {
                path = beside;
            } else {
                // Among the user's own folders a missing file only means a first start.
                if (!inUserFolders) port.msgBox(kSettingsMissing, vbWarning);
                return;
            }
        }
        const std::u16string text = port.platform.fromAnsi(port.files.readStart(path, kSettingsReadLimit));
        const auto lines = LinesOf(text);
        if (lines.size() < kSettingsLines) throw Failure("fewer than four lines");

        // Applied only after all four lines are read; a failing step keeps the earlier ones. Every byte
        // is taken as it stands, the ones without a name too, and written back so at the close.
        state.NoticeState = static_cast<NoticeState>(ByteOf(NumberOf(lines[0])));
        // The smallest size the layout allows is never refused, or a screen narrower than that would
        // warn at every start about the size the program stored itself.
        const float widthLimit = std::max(port.platform.workAreaWidth(), MinimumWidth(frmMain));
        const float heightLimit = std::max(port.platform.workAreaHeight(), kMinHeight);
        frmMain.setWidth(SizeOf(NumberOf(lines[1]), widthLimit));
        frmMain.setHeight(SizeOf(NumberOf(lines[2]), heightLimit));
        state.StayOnTop = static_cast<StayOnTop>(ByteOf(NumberOf(lines[3])));
    } catch (...) {
        port.msgBox(kSettingsUnreadable, vbWarning);
    }
}

void SaveSettings(const Services& port, AppState& state) {
    if (state.NoticeState == NoticeState::AgainNext) state.NoticeState = NoticeState::Due;
    const std::u16string text = digits(static_cast<std::uint8_t>(state.NoticeState)) + u"\r\n" + state.SavedWidth +
                                u"\r\n" + state.SavedHeight + u"\r\n" +
                                digits(static_cast<std::uint8_t>(state.StayOnTop)) + u"\r\n";
    try {
        port.platform.doEvents();
    } catch (...) {
    }
    try {
        // The user's own folder may be new; the program's folder is never made again.
        if (state.SettingsFolder != state.AppFolder) CreateFolderPath(port.files, state.SettingsFolder);
        port.files.replaceFile(settingsPath(state), port.platform.toAnsi(text));
    } catch (...) {
    }
}

}  // namespace fennelpad
