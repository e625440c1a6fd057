#pragma once

#include <functional>
#include <string>
#include <vector>

// Each sub-command of quorvia-cli lives in its own file and registers itself with a
// static CliCommandRegistrar; main() only dispatches. Return the process exit code.
using CliHandler = std::function<int(const std::vector<std::string>& args)>;

struct CliCommand {
    std::string name;
    std::string usage;    // one line, shown by "quorvia-cli help"
    std::string details;  // what it does and every option, shown by "help NAME" and "NAME --help"
    CliHandler handler;
};

std::vector<CliCommand>& CliCommands();

struct CliCommandRegistrar {
    CliCommandRegistrar(std::string name, std::string usage, CliHandler handler);
    CliCommandRegistrar(std::string name, std::string usage, std::string details, CliHandler handler);
};

// "usage: quorvia-cli USAGE" and the details of one command.
std::string CliCommandHelp(const CliCommand& command);

// Prints "quorvia-cli: <message>" to stderr and returns 2, for argument errors.
int CliUsageError(const std::string& message);
