#pragma once

#include <functional>
#include <string>
#include <vector>

// Each sub-command of quorvia-cli lives in its own file and registers itself with a
// static CliCommandRegistrar; main() only dispatches. Return the process exit code.
using CliHandler = std::function<int(const std::vector<std::string>& args)>;

struct CliCommand {
    std::string name;
    std::string usage;  // one line, shown by "quorvia-cli help"
    CliHandler handler;
};

std::vector<CliCommand>& CliCommands();

struct CliCommandRegistrar {
    CliCommandRegistrar(std::string name, std::string usage, CliHandler handler);
};

// Prints "quorvia-cli: <message>" to stderr and returns 2, for argument errors.
int CliUsageError(const std::string& message);
