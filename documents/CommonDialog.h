#pragma once
// The file dialog object of frmMain, shared by the save and open commands: each dialog starts on the
// path last chosen in either.

#include <string>

namespace fennelpad {

inline const std::u16string kTextFileFilter = u"テキストファイル(*.txt)|*.txt";

struct CommonDialog {
    bool CancelError = false;
    int Flags = 0;
    std::u16string Filter;
    std::u16string FileName;  // empty until a name has been chosen once; never cleared
};

}  // namespace fennelpad
