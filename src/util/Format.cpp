#include "util/Format.h"

#include <cstdio>

std::string FormatSize(std::uint64_t bytes) {
    if (bytes == ~std::uint64_t{0}) return "?";
    static const char* const kUnits[] = {"B", "KB", "MB", "GB"};
    int divisions = 0;
    float value = static_cast<float>(bytes);
    std::uint64_t whole = bytes;
    // The first division works on the exact count, later ones on the float, as the
    // displayed figures have always done.
    if (whole > 9999) {
        value = static_cast<float>(whole) / 1024.0f;
        ++divisions;
        while (value > 9999.0f) {
            value /= 1024.0f;
            ++divisions;
        }
    }
    const char* unit = divisions < 4 ? kUnits[divisions] : "?";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*g %s", value > 999.0f ? 4 : 3, static_cast<double>(value), unit);
    return buf;
}

std::string FormatHms(std::uint32_t seconds) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02u:%02u:%02u", seconds / 3600, (seconds % 3600) / 60, seconds % 60);
    return buf;
}
