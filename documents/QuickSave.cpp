#include "documents/QuickSave.h"

#include "app/App.h"
#include "documents/TextFile.h"


namespace fennelpad {

using namespace platform;

namespace {
const std::u16string kSaved = u"日付と時間、分、秒のファイル名で簡単保存しました。";
const std::u16string kFailed = u"簡単保存に失敗しました。";

// At least `width` decimal digits, with leading zeros; the search formats two names per try.
void appendDigits(std::u16string& out, int value, int width) {
    char16_t digits[12];
    int count = 0;
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    do {
        digits[count++] = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) out += u'-';
    for (int pad = count; pad < width; ++pad) out += u'0';
    while (count > 0) out += digits[--count];
}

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
    std::u16string stamp;
    stamp.reserve(19);
    appendDigits(stamp, t.year, 4);
    for (const int part : {t.month, t.day, t.hour, t.minute, t.second}) {
        stamp += u'-';
        appendDigits(stamp, part, 2);
    }
    return stamp;
}

std::u16string QuickSaveCounter(int counter) {
    std::u16string digits;
    appendDigits(digits, counter, 4);
    return digits;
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
