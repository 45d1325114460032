#include "documents/OpenText.h"

#include "app/BusyCursor.h"
#include "documents/TextFile.h"
#include "platform/Form.h"

#include <cstdint>

namespace fennelpad {

using namespace platform;

namespace {
const std::u16string kOpenFailed = u"ファイルオープンエラー";

// The toolkit does not survive running out of memory while it takes a text in, so a file whose text
// would not fit is refused before it is read. Measured on the Qt build: about 12 bytes of memory for
// each byte of file (the bytes, the UTF-16 text, the CR LF copy and the text box's own layout).
constexpr std::uint64_t kMemoryPerFileByte = 12;
}  // namespace

bool TextFitsInMemory(Platform& platform, std::uint64_t fileLength) {
    return fileLength <= platform.memoryAvailable() / kMemoryPerFileByte;
}

void OpenText(const Services& port, Control& text1, CommonDialog& commonDialog1) {
    const auto chosen = ShowFileDialog(port.platform, commonDialog1, FileDialogKind::Open, OFN_FILEMUSTEXIST);
    if (!chosen) return;
    const std::u16string& path = *chosen;

    try {
        port.platform.doEvents();
        BusyCursor busy(port.platform);  // a 100 MB file takes seconds
        const std::uint64_t length = port.files.fileLength(path);
        if (length == 0) return;
        if (!TextFitsInMemory(port.platform, length)) throw Failure("the text would not fit in memory");
        // The text is replaced only in this last step, so a failure leaves it as it was.
        text1.setText(TextOfFileBytes(port.platform, port.files.readAll(path)));
    } catch (...) {
        port.msgBox(kOpenFailed, vbWarning);
    }
}

}  // namespace fennelpad
