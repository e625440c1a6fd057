#pragma once

#include <ctime>

// The calendar fields of a moment in UTC, from the standard calendar instead of the C
// library's gmtime (not thread-safe) or gmtime_r (POSIX only). tm_wday and tm_yday are
// filled as well; tm_isdst is 0.
std::tm UtcTime(std::time_t t);
