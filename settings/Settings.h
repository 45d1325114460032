#pragma once
// The settings file "fennelpad.txt" beside the program: four CR LF lines, NoticeState, the main
// window's outer width and height in twips, and StayOnTop.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fennelpad {

class App;

inline const std::u16string kSettingsFileName = u"fennelpad.txt";

// Reads the file once at start-up and applies its four lines, sizes through the window.
// Reports its own failures and always returns normally.
void LoadSettings(App& app);

// Writes the file at shutdown. Every failure is silent.
void SaveSettings(App& app);

// The decimal number at the start of a line: spaces skipped, an optional sign, digits with an optional
// decimal point, stopping at the first character that cannot continue it; 0 when there is none.
double NumberOf(std::u16string_view line);

// A number as a byte, rounded half to even; outside 0 to 255 it is a platform::Failure.
std::uint8_t ByteOf(double number);

// The lines of a text, each ended by CR LF; a lone CR or LF stays in its line, and a last line without
// an ending counts too.
std::vector<std::u16string_view> LinesOf(std::u16string_view text);

// A size line's number in twips; larger than the work area (or not a number) it is a
// platform::Failure: the window refuses a size no screen here can show.
float SizeOf(double number, float workArea);

}  // namespace fennelpad
