#include "documents/OpenText.h"

#include "base/BusyCursor.h"
#include "base/MemoryCheck.h"
#include "documents/TextFile.h"
#include "platform/Form.h"

#include <cstdint>

namespace fennelpad {

using namespace platform;

namespace {
const std::u16string kOpenFailed = u"ファイルオープンエラー";
}  // namespace

std::string ReadTextFile(Platform& platform, FileSystem& files, const std::u16string& path) {
    // A file whose text would not fit is refused before it is read, and again once its lines are
    // counted. A file has at most one UTF-16 unit for each of its bytes.
    const std::uint64_t length = files.fileLength(path);
    if (!TextFitsInMemory(platform, length, 0)) throw Failure("the text would not fit in memory");
    std::string bytes = files.readAll(path);
    if (!TextFitsInMemory(platform, bytes.size(), LineBreaksIn(std::string_view(bytes))))
        throw Failure("the text would not fit in memory");
    return bytes;
}

void OpenText(const Services& port, TextBox& text1, CommonDialog& commonDialog1) {
    const auto chosen = ShowFileDialog(port.platform, commonDialog1, FileDialogKind::Open, OFN_FILEMUSTEXIST);
    if (!chosen) return;
    try {
        port.platform.doEvents();
    } catch (...) {
        port.msgBox(kOpenFailed, vbWarning);
        return;
    }
    LoadTextFile(port, text1, *chosen);
}

void LoadTextFile(const Services& port, TextBox& text1, const std::u16string& path) {
    try {
        BusyCursor busy(port.platform);  // a 100 MB file takes seconds
        if (port.files.fileLength(path) == 0) return;
        // The text is replaced only in this last step, so a failure leaves it as it was.
        text1.setText(TextOfFileBytes(port.platform, ReadTextFile(port.platform, port.files, path)));
    } catch (...) {
        port.msgBox(kOpenFailed, vbWarning);
    }
}

}  // namespace fennelpad
