#pragma once

#include <string>
#include <system_error>
#include <vector>

// Starting other programs: no shell in between, so no argument is ever read as a command.
// `program` is a path or a name looked up on the system's search path; every argument
// reaches the program as one argument, whatever it holds (spaces, quotes, backslashes,
// non-ASCII text).
namespace qv::platform {

// Starts the program without waiting for it; an empty error when it runs.
std::error_code StartDetached(const std::string& program, const std::vector<std::string>& args);

// Lets the owner run a downloaded program: only the owner gets the execute bit here;
// Windows runs a program by its name, so there it has nothing to do.
std::error_code MakeRunnable(const std::string& path);

// Runs the program and waits for it: its exit code, or -1 when it could not run.
int RunAndWait(const std::string& program, const std::vector<std::string>& args);

}  // namespace qv::platform
