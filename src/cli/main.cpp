#include <algorithm>
#include <iostream>

#include "cli/CliCommand.h"
#include "util/Version.h"

namespace {

int PrintHelp() {
    auto commands = CliCommands();
    std::sort(commands.begin(), commands.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    std::cout << "usage: quorvia-cli COMMAND [ARGS]\n\ncommands:\n";
    std::cout << "  --version\n";
    for (const auto& c : commands) std::cout << "  " << c.usage << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        PrintHelp();
        return 2;
    }
    const std::string name = argv[1];
    if (name == "--version" || name == "version") {
        std::cout << "quorvia-cli " << GetBuildVersion() << "\n";
        return 0;
    }
    if (name == "help" || name == "--help" || name == "-h") return PrintHelp();
    const std::vector<std::string> args(argv + 2, argv + argc);
    for (const auto& c : CliCommands())
        if (c.name == name) return c.handler(args);
    return CliUsageError("unknown command '" + name + "' (see 'quorvia-cli help')");
}
