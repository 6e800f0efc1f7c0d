#pragma once
// Wall-clock time in the local time zone and a monotonic millisecond tick.

#include <cstdint>
#include <ctime>

namespace platform {

struct CLocalTime {
    int year = 0;    // e.g. 2026
    int month = 0;   // 1-12
    int day = 0;     // 1-31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

CLocalTime ToLocalTime(std::time_t t);
CLocalTime LocalNow();
// Seconds since the epoch of a local time (the inverse of ToLocalTime); -1 when it has none.
std::time_t FromLocalTime(const CLocalTime& local);

// Milliseconds since an arbitrary start, never going back.
std::uint64_t TickCount();

}  // namespace platform
