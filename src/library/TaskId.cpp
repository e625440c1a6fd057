/*
 * Makes new task ids from the current time as a file time plus a small random remainder, and gives
 * today's UTC date as text.
 */
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <random>

#include "library/Library.h"
#include "util/UtcTime.h"

std::string MakeTaskId() {
    // 100-nanosecond units since 1601, the file time the ids have always been made of.
    constexpr std::int64_t kEpochDelta = 116444736000000000LL;
    const auto since1970 = std::chrono::system_clock::now().time_since_epoch();
    const std::int64_t fileTime =
        std::chrono::duration_cast<std::chrono::nanoseconds>(since1970).count() / 100 + kEpochDelta;
    static thread_local std::mt19937 rng{std::random_device{}()};
    const int divisor = std::uniform_int_distribution<int>(1, 32767)(rng);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%d%d%d",
                  static_cast<std::int32_t>(static_cast<std::uint32_t>(fileTime >> 32)),
                  static_cast<std::int32_t>(static_cast<std::uint32_t>(fileTime)), 2147483647 % divisor);
    return buf;
}

std::string UtcDateText() {
    const std::time_t now = std::time(nullptr);
    const std::tm tm = UtcTime(now);
    char buf[40];
    // tm_year counts from 1900 and tm_mon from 0, so tm_year 124, tm_mon 0, tm_mday 5 prints
    // "2024-01-05".
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return buf;
}
