/*
 * Compares version texts and builds the paths of the installer and its signature. CompareVersions
 * splits both texts on dots and compares the first four parts as numbers, from left to right.
 */
#include "update/Version.h"

#include <cstdlib>
#include <vector>

#include "util/AppPath.h"
#include "util/Version.h"

namespace {

// Every dot ends a part, so "1..2." gives "1", "", "2" and "", and the empty text gives one empty
// part.
std::vector<std::string> SplitDots(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t pos = 0;
    for (;;) {
        const auto dot = text.find('.', pos);
        parts.push_back(text.substr(pos, dot == std::string::npos ? std::string::npos : dot - pos));
        if (dot == std::string::npos) break;
        pos = dot + 1;
    }
    return parts;
}

}  // namespace

int CompareVersions(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return -2;
    const auto pa = SplitDots(a);
    const auto pb = SplitDots(b);
    // A text with fewer than four parts cannot be compared at all, even when an earlier
    // part already differs ("2.3" against "2.2.0.1" offers no update).
    if (pa.size() < 4 || pb.size() < 4) return -2;
    for (std::size_t i = 0; i < 4; ++i) {
        // atoi reads 0 for a non-numeric part and stops at the first non-digit, so "2a" compares
        // equal to "2".
        const int x = std::atoi(pa[i].c_str());
        const int y = std::atoi(pb[i].c_str());
        if (x > y) return 1;
        if (x < y) return -1;
    }
    return 0;
}

// Only the trailing CR and LF go; leading and inner spaces stay part of the version.
std::string TrimVersionText(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

std::string GetOwnVersion() { return GetBuildVersion(); }

std::string GetInstallerPath() { return CIOUti::GetAppPath() + "Setup.exe"; }

std::string GetInstallerSignaturePath() { return GetInstallerPath() + ".sig"; }
