#include "cli/CliCommand.h"

#include <iostream>

std::vector<CliCommand>& CliCommands() {
    static std::vector<CliCommand> commands;
    return commands;
}

CliCommandRegistrar::CliCommandRegistrar(std::string name, std::string usage, CliHandler handler) {
    CliCommands().push_back(CliCommand{std::move(name), std::move(usage), std::move(handler)});
}

int CliUsageError(const std::string& message) {
    std::cerr << "quorvia-cli: " << message << "\n";
    return 2;
}
