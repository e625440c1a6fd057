/*
 * Splits a time_t into a whole day and a time of day with <chrono> calendar types, then fills
 * std::tm from both.
 */
#include "util/UtcTime.h"

#include <chrono>

std::tm UtcTime(std::time_t t) {
    using namespace std::chrono;
    const sys_seconds at{seconds{t}};
    // floor, not a cast, so a negative time lands on the earlier day: -1 gives 23:59:59 on the day
    // before the epoch.
    const sys_days day = floor<days>(at);
    const year_month_day ymd{day};
    const hh_mm_ss time{at - day};
    std::tm tm{};
    tm.tm_year = static_cast<int>(ymd.year()) - 1900;
    tm.tm_mon = static_cast<int>(static_cast<unsigned>(ymd.month())) - 1;
    tm.tm_mday = static_cast<int>(static_cast<unsigned>(ymd.day()));
    tm.tm_hour = static_cast<int>(time.hours().count());
    tm.tm_min = static_cast<int>(time.minutes().count());
    tm.tm_sec = static_cast<int>(time.seconds().count());
    tm.tm_wday = static_cast<int>(weekday{day}.c_encoding());
    // Days since the first of January of the same year, so that day itself is 0, as tm_yday
    // expects.
    tm.tm_yday = static_cast<int>((day - sys_days{ymd.year() / January / 1}).count());
    return tm;
}
