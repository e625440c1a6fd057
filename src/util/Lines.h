#pragma once

#include <string>
#include <vector>

// The lines of a text split at LF, each without its line break (a CR before the LF is
// dropped too). A last line without a break counts; a final break adds no empty line.
std::vector<std::string> SplitLines(const std::string& text);

// `text` without spaces, tabs and line breaks (CR, LF, VT, FF) at both ends.
std::string TrimSpace(const std::string& text);
