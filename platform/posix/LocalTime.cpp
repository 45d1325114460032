#include "platform/posix/LocalTime.h"

#include <algorithm>
#include <ctime>

namespace fennelpad::posix {

platform::LocalTime localNow() {
    timespec exact{};
    if (::clock_gettime(CLOCK_REALTIME, &exact) != 0) throw platform::Failure("the local time cannot be read");
    const std::time_t seconds = exact.tv_sec;
    std::tm local{};
    if (!::localtime_r(&seconds, &local)) throw platform::Failure("the local time cannot be read");
    return platform::LocalTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                               local.tm_hour,        local.tm_min,     std::min(local.tm_sec, 59)};
}

}  // namespace fennelpad::posix
