#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// A private folder for the run, in memory when /dev/shm is there, removed at exit.
const std::string& ScratchDir();

// Writes `bytes` to ScratchDir()/`name` and returns the path.
std::string WriteScratchFile(const std::string& name, const std::string& bytes);

// Empties ScratchDir(), so no file of one input is seen by the next.
void ClearScratchDir();

// A broken rule is a finding: prints why and aborts, so libFuzzer keeps the input.
[[noreturn]] void Fail(const char* rule, const char* file, int line);

inline std::string Bytes(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace fuzz

#define FUZZ_CHECK(cond)                                      \
    do {                                                      \
        if (!(cond)) ::fuzz::Fail(#cond, __FILE__, __LINE__); \
    } while (0)
