#pragma once

#include <string>

// The number the text begins with: leading white space skipped, then decimal digits up
// to the first other character; 0 when there are none. No sign is read, and a number
// too large for an int gives INT_MAX instead of overflowing.
int ParseLeadingNumber(const std::string& text);
