// platform-test-child OUTFILE EXITCODE [ARG...]: writes each ARG on a line of OUTFILE
// (made whole by a rename, so a waiting test never reads half of it) and exits with EXITCODE.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include "platform/win/Win32.h"
#include "platform/win/WinText.h"

#include <shellapi.h>
#endif

int main(int argc, char** argv) {
    std::vector<std::string> args;
#ifdef _WIN32
    // The wide command line, read back by the system's own parser: what a program started
    // by CreateProcessW really receives.
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    for (int i = 0; i < count; ++i) args.push_back(qv::platform::win::Narrow(wide[i]));
    ::LocalFree(wide);
#else
    args.assign(argv, argv + argc);
#endif
    if (args.size() < 3) return 100;
    const std::filesystem::path out(std::u8string(args[1].begin(), args[1].end()));
    std::filesystem::path tmp = out;
    tmp += ".part";
    {
        std::ofstream file(tmp, std::ios::binary | std::ios::trunc);
        for (std::size_t i = 3; i < args.size(); ++i) file << args[i] << '\n';
    }
    std::error_code ec;
    std::filesystem::rename(tmp, out, ec);
    return std::atoi(args[2].c_str());
}
