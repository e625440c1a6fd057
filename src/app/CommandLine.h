#pragma once

#include <string>
#include <vector>

// True when `word` stands whole, with the same letter case, anywhere after the program name.
bool IsSwitchPresent(const std::vector<std::string>& args, const std::string& word);

// The file-name argument: the first argument after the program name that does not
// begin with "-" or "/" (empty when there is none).
std::string FileNameArgument(const std::vector<std::string>& args);
