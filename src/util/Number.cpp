/*
 * Reads a text's leading decimal digits into an int, capping the value at INT_MAX.
 */
#include "util/Number.h"

#include <climits>

int ParseLeadingNumber(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Checked after each digit, so the long long never grows past about ten times INT_MAX.
        if (value > INT_MAX) return INT_MAX;
    }
    return static_cast<int>(value);
}
