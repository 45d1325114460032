#pragma once
// The settings file "fennelpad.txt" beside the program: four CR LF lines, NoticeState, the main
// window's outer width and height in twips, and StayOnTop.

#include "base/AppState.h"
#include "base/FileNames.h"
#include "base/Services.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fennelpad {

// Reads the file in SettingsFolder once at start-up and applies its four lines: NoticeState and
// StayOnTop as the bytes they hold, the sizes through frmMain. Reports its own failures and always
// returns normally.
void LoadSettings(const Services& port, platform::Form& frmMain, AppState& state);

// Writes the file at shutdown from NoticeState, SavedWidth, SavedHeight and StayOnTop. Every failure is
// silent.
void SaveSettings(const Services& port, AppState& state);

// The decimal number at the start of a line: spaces skipped, an optional sign, digits with an optional
// decimal point, stopping at the first character that cannot continue it; 0 when there is none.
double NumberOf(std::u16string_view line);

// A number as a byte, rounded half to even; outside 0 to 255 it is a platform::Failure.
std::uint8_t ByteOf(double number);

// The lines of a text, each ended by CR LF; a lone CR or LF stays in its line, and a last line without
// an ending counts too.
std::vector<std::u16string_view> LinesOf(std::u16string_view text);

// A size line's number in twips, cut to the work area: a size stored on a larger screen is taken as far as
// this one allows. Not a number, it is a platform::Failure.
float SizeOf(double number, float workArea);

}  // namespace fennelpad
