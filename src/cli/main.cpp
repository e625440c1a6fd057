/*
 * Dispatches the command line: argv[1] names the command and the rest are its arguments. Version
 * and help requests are answered before the command table is searched. A known command runs its
 * handler, unless any argument is --help or -h, in which case its help text prints instead.
 * Anything else is a usage error, worded as an unknown option when it starts with '-'.
 */
#include <algorithm>
#include <iostream>

#include "cli/CliCommand.h"
#include "util/Version.h"

namespace {

// The first command of that name wins; returns nullptr when none matches.
const CliCommand* FindCommand(const std::string& name) {
    for (const auto& c : CliCommands())
        if (c.name == name) return &c;
    return nullptr;
}

int PrintHelp() {
    // A copy, sorted by name, so the list is alphabetical whatever order the commands were
    // registered in.
    auto commands = CliCommands();
    std::sort(commands.begin(), commands.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    std::cout << "usage: quorvia-cli COMMAND [ARGS]\n"
                 "       quorvia-cli help COMMAND    what COMMAND does and all its options\n"
                 "       quorvia-cli --version\n"
                 "\n"
                 "The Quorvia client's companion without windows. It reads conf.ini and download.xml\n"
                 "from the same program folder as the client ($QUORVIA_HOME, else a portable\n"
                 "executable's folder, else $XDG_DATA_HOME/Quorvia/).\n"
                 "\n"
                 "commands:\n";
    for (const auto& c : commands) std::cout << "  " << c.usage << "\n";
    std::cout << "\nExit status: 0 on success, 1 when the work failed, 2 for wrong arguments.\n";
    return 0;
}

// Checked at any position, so a handler never sees --help or -h: "torrent-info a --help" prints
// help instead of reading a.
bool AsksForHelp(const std::vector<std::string>& args) {
    return std::any_of(args.begin(), args.end(), [](const auto& a) { return a == "--help" || a == "-h"; });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return CliUsageError("no command given (see 'quorvia-cli help')");
    const std::string name = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (name == "--version" || name == "version") {
        std::cout << "quorvia-cli " << GetBuildVersion() << "\n";
        return 0;
    }
    if (name == "help" || name == "--help" || name == "-h") {
        if (args.empty()) return PrintHelp();
        // "help" takes at most one command name, so "help a b" is rejected.
        if (args.size() > 1) return CliUsageError("help: give one command");
        const CliCommand* c = FindCommand(args[0]);
        if (!c) return CliUsageError("help: no command '" + args[0] + "' (see 'quorvia-cli help')");
        std::cout << CliCommandHelp(*c);
        return 0;
    }
    if (const CliCommand* c = FindCommand(name)) {
        if (AsksForHelp(args)) {
            std::cout << CliCommandHelp(*c);
            return 0;
        }
        return c->handler(args);
    }
    if (!name.empty() && name[0] == '-')
        return CliUsageError("unknown option '" + name + "' (see 'quorvia-cli help')");
    return CliUsageError("unknown command '" + name + "' (see 'quorvia-cli help')");
}
