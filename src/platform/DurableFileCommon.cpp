/*
 * Builds the temporary name a durable write goes to, and wraps CDurableFile's Open, Write and
 * Commit in one call that stops at the first error, so a failed step never reaches Commit.
 */
#include <cstdio>
#include <random>

#include "platform/DurableFile.h"
#include "platform/DurableFileName.h"

namespace qv::platform {

namespace {

constexpr std::size_t kFileNameMax = 255;

// The first `maxBytes` bytes of UTF-8 text, never cutting a character in two.
std::string CutUtf8(const std::string& text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut);
}

}  // namespace

std::string TemporaryNameBeside(const std::string& path) {
    // One generator per thread, seeded once, so threads never share its state.
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    char suffix[32];
    const int n = std::snprintf(suffix, sizeof suffix, ".tmp%016llx", static_cast<unsigned long long>(rng()));
    const std::size_t cut = path.find_last_of("/\\");
    const std::size_t nameStart = cut == std::string::npos ? 0 : cut + 1;
    const std::string name = path.substr(nameStart);
    // The suffix is ".tmp" plus 16 hex digits, so n is 20, the name is cut to 235 bytes, and the
    // whole stays within 255.
    return path.substr(0, nameStart) + CutUtf8(name, kFileNameMax - static_cast<std::size_t>(n)) + suffix;
}

std::error_code WriteFileDurably(const std::string& path, const std::string& data, unsigned mode) {
    CDurableFile out;
    std::error_code ec = out.Open(path, mode);
    if (!ec) ec = out.Write(data.data(), data.size());
    if (!ec) ec = out.Commit();
    return ec;
}

}  // namespace qv::platform
