#pragma once
// The file dialog object of frmMain, shared by the save and open commands: each dialog starts on the
// path last chosen in either.

#include <optional>
#include <string>

namespace fennelpad {

inline const std::u16string kTextFileFilter = u"テキストファイル(*.txt)|*.txt";

struct CommonDialog {
    bool CancelError = false;
    int Flags = 0;
    std::u16string Filter;
    std::u16string FileName;  // empty until a name has been chosen once; never cleared
};

namespace platform {
class Platform;
}

enum class FileDialogKind { Open, Save };

// Sets the dialog up (cancelling counts as a failure of the showing, the flags, the one filter), shows
// it on the path last chosen and keeps what the user chose in FileName. Nothing when the user cancelled,
// the dialog could not be shown or it gave an empty name: the command then ends silently.
std::optional<std::u16string> ShowFileDialog(platform::Platform& platform, CommonDialog& dialog, FileDialogKind kind,
                                             int flags);

}  // namespace fennelpad
