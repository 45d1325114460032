#pragma once
// The layout of frmMain: the text box and the row of seven buttons by fixed margins, the minimum
// outer size, and the size recorded for the settings file.

#include <string>

namespace fennelpad {

namespace platform {
class Form;
}

constexpr float kTextMargin = 120;         // the text box's left and top
constexpr float kWidthAllowance = 240;     // client width less the text box's width
constexpr float kHeightAllowance = 240;    // client height less the text box's and a button's heights
constexpr float kMinWidthAllowance = 480;  // added to the seven button widths for the minimum width
constexpr float kMinHeight = 6000;

// The narrowest outer width the layout lets frmMain have: the seven buttons side by side.
float MinimumWidth(platform::Form& frmMain);

// Places frmMain's controls and records its outer size in SavedWidth and SavedHeight. Runs inside
// frmMain's Resize with Busy held, in the normal window state only.
void Layout(platform::Form& frmMain, std::u16string& savedWidth, std::u16string& savedHeight);

// A single-precision number as decimal text without spaces, as the settings file stores sizes.
std::u16string SingleText(float value);

}  // namespace fennelpad
