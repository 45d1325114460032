#pragma once
// The notice window frmOshirase, shown once at the first start.

#include "base/ControlId.h"
#include "platform/Form.h"
#include "platform/FormDesign.h"

#include <string>

namespace fennelpad {

// The controls of frmOshirase by index and kind, in their own namespace since the names repeat frmMain's.
namespace oshirase {
inline constexpr ControlId<platform::Label> Label1{0};
inline constexpr ControlId<platform::Control> Frame1{1};
inline constexpr ControlId<platform::Control> Image1{2};
inline constexpr ControlId<platform::Label> Label2{3};
inline constexpr ControlId<platform::Label> Label3{4};
inline constexpr ControlId<platform::CommandButton> Command2{5};
inline constexpr ControlId<platform::CommandButton> Command1{6};
inline constexpr ControlId<platform::Label> Label4{7};
}  // namespace oshirase

// Label3's reactions to the pointer.
extern const std::u16string kCheer;
extern const std::u16string kPlead;

const platform::FormDesign& frmOshiraseDesign();

}  // namespace fennelpad
