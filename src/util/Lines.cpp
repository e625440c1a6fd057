/*
 * Splits text into lines and trims white space at both ends, each returning a new string.
 */
#include "util/Lines.h"

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // Only one CR right before the LF is dropped: "a\r\r\n" gives "a\r".
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        // When the text ends with LF, start reaches the text's size and the loop stops, so "a\n"
        // yields just "a".
        start = end + 1;
    }
    return lines;
}

std::string TrimSpace(const std::string& text) {
    const char* ws = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(ws);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(ws) - first + 1);
}
