// conf.ini as a user or another program may have left it.

#include <vector>

#include "FuzzSupport.h"
#include "settings/IniFile.h"

namespace {

constexpr const char* kSections[] = {"CONFIG", "config", "a", "b"};
constexpr const char* kKeys[] = {"siteRoot", "a", "B", "userName", "port"};
constexpr const char* kAbsent =
    "\x01"
    "absent";

std::vector<std::string> Snapshot(const CIniFile& ini) {
    std::vector<std::string> values;
    for (const char* s : kSections)
        for (const char* k : kKeys) values.push_back(ini.GetString(s, k, kAbsent));
    return values;
}

std::string TrimmedValue(const std::string& v) {
    const auto b = v.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    return v.substr(b, v.find_last_not_of(" \t\r") - b + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input = fuzz::Bytes(data, size);
    const std::string path = fuzz::WriteScratchFile("conf.ini", input);

    std::vector<std::string> before;
    std::string value;
    {
        CIniFile ini;
        ini.SetFileName(path);
        if (ini.ReadIniFile() != 0) {
            FUZZ_CHECK(input.find('\0') != std::string::npos);
            return 0;
        }
        before = Snapshot(ini);
        (void)ini.GetInt("CONFIG", "port", 0);
        // A value the program sets, as a user may type it (one line of any text but NUL).
        for (char c : input.substr(0, 48))
            if (c != '\0') value += c;
        ini.SetString("CONFIG", "fuzzValue", value);
        FUZZ_CHECK(ini.WriteIniFile() == 0);
    }
    // Writing the settings back keeps what every reader of them sees.
    CIniFile again;
    again.SetFileName(path);
    FUZZ_CHECK(again.ReadIniFile() == 0);
    FUZZ_CHECK(Snapshot(again) == before);
    std::string oneLine = value;
    for (char& c : oneLine)
        if (c == '\r' || c == '\n') c = ' ';
    FUZZ_CHECK(again.GetString("CONFIG", "fuzzValue", kAbsent) == TrimmedValue(oneLine));
    return 0;
}
