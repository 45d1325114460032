#include "documents/QuickSave.h"

#include "base/BusyCursor.h"
#include "base/Folders.h"
#include "documents/TextFile.h"
#include "platform/Form.h"
#include "platform/TextReading.h"

#include <functional>
#include <memory>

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

// Reads the text only once a free name is found, so edits made while the search yielded are part of what is
// saved and remembered. Nothing runs between writing and remembering, so the text read for the file is the
// text of Text1 after it too, and a 100 MB memo is read once, not twice.
std::unique_ptr<TextReading> writeUnderFreeName(const Services& port, TextBox& text1, const std::u16string& prefix) {
    std::unique_ptr<TextReading> text;
    PlaceUnderFreeName(port, prefix, [&](const std::u16string& name) {
        text = text1.readText();
        port.files.createNewFile(name, TextFileBytes(port.platform, *text));
    });
    return text;
}
}  // namespace

// Each name is tested without following a link and used only if nothing holds it, so a link planted at the
// name never redirects the memo and a file that another program made in the meantime is never overwritten:
// the search goes on with the next counter. The search yields once per try and reads the clock afresh for
// each.
void PlaceUnderFreeName(const Services& port, const std::u16string& prefix,
                        const std::function<void(const std::u16string& name)>& place) {
    std::u16string name = prefix + QuickSaveStamp(port.platform.now()) + u".txt";
    for (int counter = 1;; ++counter) {
        if (port.files.nameKind(name) == EntryKind::None) {
            try {
                place(name);
                return;
            } catch (const NameTaken&) {
            }
        }
        if (counter > kQuickSaveLastCounter) throw Failure("no free quick-save name");
        port.platform.doEvents();
        name = prefix + QuickSaveStamp(port.platform.now()) + QuickSaveCounter(counter) + u".txt";
    }
}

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

bool QuickSave(const Services& port, TextBox& text1, const std::u16string& dataFolder, const std::u16string& appFolder,
               std::u16string& lastSavedText, QuickSaveReport report) {
    const bool boxes = report == QuickSaveReport::Boxes;
    bool saved = false;
    try {
        {
            BusyCursor busy(port.platform);
            const std::u16string folder = dataFolder + kHozonData;
            CreateKeptFolder(port.files, folder, dataFolder == appFolder);
            writeUnderFreeName(port, text1, folder + port.files.separator())->storeIn(lastSavedText);
        }
        saved = true;
        if (boxes) port.msgBox(kSaved, vbInformation);
    } catch (...) {
        if (boxes) port.msgBox(kFailed, vbWarning);
    }
    return saved;
}

}  // namespace fennelpad
