/*
 * Gives every fuzz target one private scratch folder per process and a way to report a broken
 * rule. The folder is made on the first ScratchDir call, under /dev/shm when writable or else
 * /tmp. A function-local static removes it at normal exit. WriteScratchFile and ClearScratchDir
 * both go through ScratchDir, so the folder always exists before they touch it.
 */
#include "FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace fuzz {

namespace {

std::string MakeScratchDir() {
    const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string dir = std::string(base) + "/quorvia-fuzz-XXXXXX";
    // mkdtemp fills in the XXXXXX inside dir's own buffer, so the returned string holds the real
    // name.
    if (!::mkdtemp(dir.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    return dir;
}

struct Scratch {
    std::string dir = MakeScratchDir();
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

}  // namespace

const std::string& ScratchDir() {
    // std::abort runs no static destructors, so a run ended by Fail leaves its folder behind.
    static Scratch scratch;
    return scratch.dir;
}

std::string WriteScratchFile(const std::string& name, const std::string& bytes) {
    const std::string path = ScratchDir() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) Fail("scratch file written", __FILE__, __LINE__);
    return path;
}

void ClearScratchDir() {
    std::error_code ec;
    // The error_code forms skip entries that cannot be listed or removed instead of throwing.
    for (const auto& entry : fs::directory_iterator(ScratchDir(), ec)) fs::remove_all(entry.path(), ec);
}

void Fail(const char* rule, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: rule broken: %s\n", file, line, rule);
    std::abort();
}

}  // namespace fuzz
