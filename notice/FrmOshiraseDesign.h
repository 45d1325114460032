#pragma once
// The notice window frmOshirase, shown once at the first start.

#include "platform/FormDesign.h"

#include <string>

namespace fennelpad {

// Control ids of frmOshirase, in their own namespace since the names repeat frmMain's.
namespace oshirase {
enum Control : int { Label1, Frame1, Image1, Label2, Label3, Command2, Command1, Label4 };
}

// Label3's reactions to the pointer.
extern const std::u16string kCheer;
extern const std::u16string kPlead;

const platform::FormDesign& frmOshiraseDesign();

}  // namespace fennelpad
