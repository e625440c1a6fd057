#pragma once

#include <string>
#include <vector>

// Starts a program (looked up on PATH) with the given arguments, without a shell and
// without waiting for it. 0 when it runs, else the system's reason it could not be
// started (an errno value: not found, not executable, not a program of this system).
int SpawnDetached(const std::string& program, const std::vector<std::string>& args);

// Runs a program without a shell and waits for it; its exit code, or -1 when it could not run.
int RunAndWait(const std::string& program, const std::vector<std::string>& args);
