#pragma once
// The notification-area record of frmMain, laid out as Shell_NotifyIconA takes it: 89 bytes,
// little-endian, no padding, a 65-byte tip.

#include "platform/Platform.h"
#include "platform/Types.h"

#include <cstddef>
#include <cstdint>

namespace fennelpad {

constexpr std::uint32_t kTrayRecordSize = 89;  // not 88: the tip is 65 bytes long
constexpr std::uint32_t kTrayIconId = 1;
constexpr std::uint32_t kTrayFlags = 7;              // message + icon + tip
constexpr std::uint32_t kTrayCallbackMessage = 512;  // arrives as a mouse move of frmMain
constexpr std::size_t kTrayTipOffset = 24;
constexpr std::size_t kTrayTipLength = 65;

// Built once at start-up and never changed; a tip longer than 65 bytes is a Failure.
platform::TrayRecord MakeTrayIcon(platform::AnsiCodePage& codePage, platform::Form& frmMain);

// The record's fields as the port carries them: cbSize @0, hWnd @4, uID @8, uFlags @12,
// uCallbackMessage @16, hIcon @20, each 4 bytes little-endian; the tip is szTip @24 up to its first zero
// byte (all 65 bytes when there is none).
platform::TrayIconRequest ReadTrayIcon(const platform::TrayRecord& record);

}  // namespace fennelpad
