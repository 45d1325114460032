#pragma once
// The other programs on the test desktop are this test program started with one of these arguments:
//   --stall-clipboard      takes the clipboard and never answers for it; says "owning" once it has it;
//   --own-clipboard KIND   a Qt program that holds text on the clipboard (KIND "other" or "long") and
//                          answers for it; says "owning" once it has it;
//   --panel                a panel across the top of the screen, kPanelHeight pixels high, that windows
//                          may not cover; says "shown" once it is mapped.

#include <QString>

#include <cstdint>

namespace fennelpad::qt::test {

constexpr std::uint32_t kPanelHeight = 40;

inline QString otherClipboardText() { return QStringLiteral("別のプログラム\n二行目 ～①"); }

// Longer than one property may hold, so that it comes in parts.
inline QString longClipboardText() { return QStringLiteral("長いメモ\n").repeated(2 * 1024 * 1024); }

}  // namespace fennelpad::qt::test
