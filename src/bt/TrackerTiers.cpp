/*
 * Turns the site tracker and the user's tracker text into (url, tier) entries, one tier per
 * non-empty line, and adds them to a made torrent.
 */
#include "bt/TrackerTiers.h"

#include "util/Lines.h"

std::vector<TrackerTierEntry> SplitTrackerTiers(const std::string& siteTracker, const std::string& userText) {
    // The site's tracker leads, on its own line, so it is always tier 0.
    const std::string text = siteTracker + "\r\n" + userText;
    std::vector<TrackerTierEntry> out;
    int tier = 0;
    std::size_t start = 0;
    // Looping while start <= size still reads a last line with no LF after it. For example,
    // "a|b\n\nc" after the site line gives a and b in tier 1 and c in tier 2.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = TrimSpace(text.substr(start, end - start));
        start = end + 1;
        if (line.empty()) continue;
        std::size_t segStart = 0;
        while (segStart <= line.size()) {
            std::size_t bar = line.find('|', segStart);
            if (bar == std::string::npos) bar = line.size();
            if (bar > segStart) out.push_back({line.substr(segStart, bar - segStart), tier});
            segStart = bar + 1;
        }
        ++tier;
    }
    return out;
}

int AddTrackerTiers(CNewTorrent& torrent, const std::string& siteTracker, const std::string& userText) {
    int result = 0;
    for (const auto& e : SplitTrackerTiers(siteTracker, userText))
        if (!torrent.AddTracker(e.url, e.tier)) result = -1;
    return result;
}
