#include "documents/QuickSave.h"

#include "app/App.h"
#include "documents/TextFile.h"

#include <cstdio>

namespace fennelpad {

using namespace platform;

namespace {
const std::u16string kSaved = u"日付と時間、分、秒のファイル名で簡単保存しました。";
const std::u16string kFailed = u"簡単保存に失敗しました。";

std::u16string ascii(const char* text) { return {text, text + std::char_traits<char>::length(text)}; }

// The first free name, or a Failure when every name up to the last counter is taken. The search yields
// once per try and reads the clock afresh for each.
std::u16string freeName(App& app, const std::u16string& prefix) {
    std::u16string name = prefix + QuickSaveStamp(app.platform.now()) + u".txt";
    bool taken = app.files.entryKind(name) != EntryKind::None;
    for (int counter = 1; taken && counter <= kQuickSaveLastCounter; ++counter) {
        app.platform.doEvents();
        name = prefix + QuickSaveStamp(app.platform.now()) + QuickSaveCounter(counter) + u".txt";
        taken = app.files.entryKind(name) != EntryKind::None;
    }
    if (taken) throw Failure("no free quick-save name");
    return name;
}
}  // namespace

std::u16string QuickSaveStamp(const LocalTime& t) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d-%02d-%02d-%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return ascii(buffer);
}

std::u16string QuickSaveCounter(int counter) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d", counter);
    return ascii(buffer);
}

void QuickSave(App& app) {
    Control& text1 = app.frmMain.ctl(Text1);
    if (text1.textLength() == 0) return;
    try {
        const std::u16string folder = app.state.AppFolder + kHozonData;
        if (app.files.entryKind(folder) == EntryKind::None) app.files.createFolder(folder);
        const std::u16string name = freeName(app, folder + app.files.separator());
        // The text is read again after the search, so edits made while it yielded are part of what is
        // saved and remembered. Nothing runs between writing and remembering, so the text read for the
        // file is the text of Text1 after it too, and a 100 MB memo is read once, not twice.
        std::u16string text = text1.text();
        app.files.writeFile(name, TextFileBytes(app.platform, text));
        app.state.LastSavedText = std::move(text);
        app.msgBox(kSaved, vbInformation);
    } catch (...) {
        app.msgBox(kFailed, vbWarning);
    }
}

}  // namespace fennelpad
