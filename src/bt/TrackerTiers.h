#pragma once

#include <string>
#include <vector>

#include "bt/NewTorrent.h"

struct TrackerTierEntry {
    std::string url;
    int tier = 0;
    bool operator==(const TrackerTierEntry&) const = default;
};

// The trackers of a make: the site tracker alone in tier 0, then the user's text. Lines
// are cut at LF and trimmed at both ends; an empty line is skipped and uses no tier;
// every other line is the next tier, its "|"-separated segments the equivalent servers
// of that tier, passed as they stand (spaces beside a "|" stay), empty segments skipped.
// A line of only "|" still uses its tier.
std::vector<TrackerTierEntry> SplitTrackerTiers(const std::string& siteTracker, const std::string& userText);

// Adds every entry of SplitTrackerTiers to a made torrent, in order. 0, or -1 when the
// kernel refused one.
int AddTrackerTiers(CNewTorrent& torrent, const std::string& siteTracker, const std::string& userText);
