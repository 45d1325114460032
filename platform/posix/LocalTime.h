#pragma once
// The local date and time, to the second, as the quick save names its files.

#include "platform/Types.h"

namespace fennelpad::posix {

// Throws platform::Failure when the clock or the time zone cannot be read. A leap second counts as 59.
platform::LocalTime localNow();

}  // namespace fennelpad::posix
