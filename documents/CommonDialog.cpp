#include "documents/CommonDialog.h"

#include "platform/Platform.h"

namespace fennelpad {

std::optional<std::u16string> ShowFileDialog(platform::Platform& platform, CommonDialog& dialog, FileDialogKind kind,
                                             int flags) {
    dialog.CancelError = true;
    dialog.Flags = flags;
    dialog.Filter = kTextFileFilter;
    const platform::FileDialogRequest request{dialog.Flags, dialog.Filter, dialog.FileName};
    std::optional<std::u16string> chosen;
    try {
        chosen = kind == FileDialogKind::Save ? platform.showSave(request) : platform.showOpen(request);
    } catch (...) {
        return std::nullopt;  // a dialog that cannot be shown ends the command as a cancel does
    }
    if (!chosen || chosen->empty()) return std::nullopt;
    dialog.FileName = *chosen;
    return chosen;
}

}  // namespace fennelpad
