#pragma once

#include <cstdint>
#include <string>

// "5000 B", "9.77 KB", "1024 KB"; "?" for the all-ones (unknown) size.
std::string FormatSize(std::uint64_t bytes);

// "hh:mm:ss" with the hours not limited to two digits.
std::string FormatHms(std::uint32_t seconds);
