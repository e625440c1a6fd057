#include "util/Log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

std::string SystemErrorText(HRESULT hr) {
    const int err = SystemErrorFromHResult(hr);
    if (err == 0) return "failed";
    char buf[256];
    // The GNU strerror_r returns the text, which may or may not be `buf`.
    return ::strerror_r(err, buf, sizeof buf);
}

void LogWriteFailure(const std::string& path, const std::string& reason) {
    // One fprintf per line: lines from several threads do not interleave.
    std::fprintf(stderr, "%s: write failed: %s: %s\n", program_invocation_short_name, path.c_str(),
                 reason.c_str());
}

void LogWriteFailure(const std::string& path, HRESULT hr) { LogWriteFailure(path, SystemErrorText(hr)); }
