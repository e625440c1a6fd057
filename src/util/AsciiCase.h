#pragma once

#include <string_view>

// Comparisons that fold only the ASCII letters, as protocol and file-format names want
// (the C library's strcasecmp is not everywhere, and would follow the locale).
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);
bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix);
