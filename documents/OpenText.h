#pragma once

#include "app/Services.h"
#include "documents/CommonDialog.h"

namespace fennelpad {

// Loads a file chosen in the open dialog into Text1, as code page text taken as it stands.
void OpenText(const Services& port, platform::Control& text1, CommonDialog& commonDialog1);

}  // namespace fennelpad
