/*
 * Keeps the registry that each sub-command's static registrar appends to, and formats help and
 * usage errors.
 */
#include "cli/CliCommand.h"

#include <iostream>

std::vector<CliCommand>& CliCommands() {
    // A function-local static is built on first use, so registrars in other files find it
    // constructed during static initialisation, whatever order those files run in.
    static std::vector<CliCommand> commands;
    return commands;
}

CliCommandRegistrar::CliCommandRegistrar(std::string name, std::string usage, CliHandler handler)
    : CliCommandRegistrar(std::move(name), std::move(usage), {}, std::move(handler)) {}

CliCommandRegistrar::CliCommandRegistrar(std::string name, std::string usage, std::string details,
                                         CliHandler handler) {
    CliCommands().push_back(
        CliCommand{std::move(name), std::move(usage), std::move(details), std::move(handler)});
}

std::string CliCommandHelp(const CliCommand& command) {
    std::string text = "usage: quorvia-cli " + command.usage + "\n";
    if (!command.details.empty()) text += "\n" + command.details;
    if (!text.empty() && text.back() != '\n') text += '\n';
    return text;
}

int CliUsageError(const std::string& message) {
    std::cerr << "quorvia-cli: " << message << "\n";
    return 2;
}
