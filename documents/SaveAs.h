#pragma once

#include "base/Services.h"
#include "documents/CommonDialog.h"

#include <string>

namespace fennelpad {

// The ordinary save: a name chosen in the save dialog, Text1's text written there and remembered as
// LastSavedText, no message on success. Whether the memo was written.
bool SaveAs(const Services& port, platform::TextBox& text1, CommonDialog& commonDialog1, std::u16string& lastSavedText);

}  // namespace fennelpad
