#include "app/CommandLine.h"

bool IsSwitchPresent(const std::vector<std::string>& args, const std::string& word) {
    for (std::size_t i = 1; i < args.size(); ++i)
        if (args[i] == word) return true;
    return false;
}

std::string FileNameArgument(const std::vector<std::string>& args) {
    for (std::size_t i = 1; i < args.size(); ++i)
        if (!args[i].empty() && args[i][0] != '-' && args[i][0] != '/') return args[i];
    return {};
}
