#include "util/Log.h"

#include <cstdio>
#include <system_error>

#include "platform/Folders.h"

namespace {

// The running program's file name, as the first word of its log lines.
const std::string& ProgramName() {
    static const std::string name = [] {
        const std::string exe = qv::platform::ExecutablePath();
        const auto cut = exe.find_last_of("/\\");
        return cut == std::string::npos ? exe : exe.substr(cut + 1);
    }();
    return name;
}

}  // namespace

std::string SystemErrorText(qv::HResult hr) {
    const int err = qv::SystemErrorFromHResult(hr);
    if (err == 0) return "failed";
    return std::generic_category().message(err);
}

void LogWriteFailure(const std::string& path, const std::string& reason) {
    // One fprintf per line: lines from several threads do not interleave.
    std::fprintf(stderr, "%s: write failed: %s: %s\n", ProgramName().c_str(), path.c_str(),
                 reason.c_str());
}

void LogNote(const std::string& text) {
    std::string clean = text;
    for (char& c : clean) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) c = '?';
    }
    std::fprintf(stderr, "%s: %s\n", ProgramName().c_str(), clean.c_str());
}

void LogWriteFailure(const std::string& path, qv::HResult hr) { LogWriteFailure(path, SystemErrorText(hr)); }
