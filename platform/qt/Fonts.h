#pragma once
// The faces the form designs ask for by name, with stand-ins where the system lacks them: a fixed-pitch
// Japanese face for "FixedSys" and a Japanese gothic face for "ＭＳ ゴシック", so that Japanese captions
// never render as empty boxes.

#include "platform/FormDesign.h"

#include <QFont>

namespace fennelpad::qt {

// Registers the stand-ins once; later calls do nothing.
void installFontSubstitutes();

QFont makeFont(const platform::FontDesign& design);

}  // namespace fennelpad::qt
