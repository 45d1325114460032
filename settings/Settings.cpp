#include "settings/Settings.h"

#include "app/App.h"
#include "app/Folders.h"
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

std::u16string settingsPath(const App& app) { return app.state.SettingsFolder + kSettingsFileName; }

std::u16string digits(unsigned value) {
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
    // A size no screen here can show would make a window mostly off screen that costs gigabytes.
    if (!(number <= workArea)) throw Failure("the size is larger than the screen's work area");
    return static_cast<float>(number);
}

void LoadSettings(App& app) {
    app.settingsRead = true;
    try {
        const std::u16string path = settingsPath(app);
        if (app.files.entryKind(path) == EntryKind::None) {
            app.msgBox(kSettingsMissing, vbWarning);
            return;
        }
        const std::u16string text = app.platform.fromAnsi(app.files.readStart(path, kSettingsReadLimit));
        const auto lines = LinesOf(text);
        if (lines.size() < kSettingsLines) throw Failure("fewer than four lines");

        // Applied only after all four lines are read; a failing step keeps the earlier ones.
        app.state.NoticeState = ByteOf(NumberOf(lines[0]));
        // The smallest size the layout allows is never refused, or a screen narrower than that would
        // warn at every start about the size the program stored itself.
        const float widthLimit = std::max(app.platform.workAreaWidth(), MinimumWidth(app));
        const float heightLimit = std::max(app.platform.workAreaHeight(), kMinHeight);
        app.frmMain.form().setWidth(SizeOf(NumberOf(lines[1]), widthLimit));
        app.frmMain.form().setHeight(SizeOf(NumberOf(lines[2]), heightLimit));
        app.state.StayOnTop = ByteOf(NumberOf(lines[3]));
    } catch (...) {
        app.msgBox(kSettingsUnreadable, vbWarning);
    }
}

void SaveSettings(App& app) {
    AppState& s = app.state;
    if (s.NoticeState == kNoticeAgainNext) s.NoticeState = kNoticeDue;
    const std::u16string text = digits(s.NoticeState) + u"\r\n" + s.SavedWidth + u"\r\n" + s.SavedHeight + u"\r\n" +
                                digits(s.StayOnTop) + u"\r\n";
    try {
        app.platform.doEvents();
    } catch (...) {
    }
    try {
        CreateFolderPath(app.files, app.state.SettingsFolder);  // the user's own folder may be new
        app.files.replaceFile(settingsPath(app), app.platform.toAnsi(text));
    } catch (...) {
    }
}

}  // namespace fennelpad
