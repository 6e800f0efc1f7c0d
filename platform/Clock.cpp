/*
 * Converts between time_t and local calendar fields through the C library, and reads a millisecond
 * tick from the monotonic clock, which setting the wall clock does not move.
 */
#include "platform/Clock.h"

#include <time.h>

namespace platform {

CLocalTime ToLocalTime(std::time_t t)
{
    CLocalTime local;
    std::tm parts{};
    // On failure the caller gets all zeros, recognisable by month 0.
    if (localtime_r(&t, &parts) == nullptr)
        return local;
    local.year = parts.tm_year + 1900;
    local.month = parts.tm_mon + 1;
    local.day = parts.tm_mday;
    local.hour = parts.tm_hour;
    local.minute = parts.tm_min;
    local.second = parts.tm_sec;
    return local;
}

CLocalTime LocalNow()
{
    return ToLocalTime(std::time(nullptr));
}

std::time_t FromLocalTime(const CLocalTime& local)
{
    std::tm parts{};
    parts.tm_year = local.year - 1900;
    parts.tm_mon = local.month - 1;
    parts.tm_mday = local.day;
    parts.tm_hour = local.hour;
    parts.tm_min = local.minute;
    parts.tm_sec = local.second;
    parts.tm_isdst = -1;  // let the time zone rules decide whether summer time applies
    // mktime normalizes fields out of range: 32 January becomes 1 February.
    return mktime(&parts);
}

std::uint64_t TickCount()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // 2 s and 345678901 ns give 2345; the rest is cut off.
    return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

}  // namespace platform
