#include "reader/ToolbarFit.h"

#include <algorithm>
#include <climits>

namespace reader {

namespace {

// Places the items with `hidden` taken out; returns whether left and right stay apart.
bool Place(const std::vector<ToolbarItem>& items, const std::vector<bool>& hidden, int rightEdge, int minGap,
           std::vector<ToolbarSpot>& spots) {
    const int n = static_cast<int>(items.size());
    spots.assign(n, ToolbarSpot{});
    int leftEnd = INT_MIN, rightStart = rightEdge, shift = 0;
    for (int i = 0; i < n; ++i) {
        if (items[i].right) continue;
        int next = -1;
        for (int j = i + 1; j < n && next < 0; ++j) {
            if (!items[j].right) next = j;
        }
        // A hidden control's room, up to the next one, goes to those after it.
        const int advance = next >= 0 ? items[next].x - items[i].x : items[i].width;
        if (hidden[i]) {
            spots[i].shown = false;
            spots[i].x = items[i].x - shift;
            shift += advance;
            continue;
        }
        spots[i].x = items[i].x - shift;
        leftEnd = std::max(leftEnd, spots[i].x + items[i].width);
    }
    bool anyRightShown = false;
    for (int i = n - 1; i >= 0; --i) {
        if (!items[i].right) continue;
        if (hidden[i]) {
            spots[i] = ToolbarSpot{rightStart, false};
            continue;
        }
        if (anyRightShown) rightStart -= items[i].gapAfter;
        spots[i].x = rightStart - items[i].width;
        rightStart = spots[i].x;
        anyRightShown = true;
    }
    return leftEnd == INT_MIN || leftEnd + minGap <= rightStart;
}

}  // namespace

std::vector<ToolbarSpot> FitToolbar(const std::vector<ToolbarItem>& items, int rightEdge, int minGap) {
    std::vector<bool> hidden(items.size(), false);
    std::vector<ToolbarSpot> spots;
    std::vector<int> ranks;
    for (const ToolbarItem& item : items) {
        if (item.dropRank > 0) ranks.push_back(item.dropRank);
    }
    std::sort(ranks.begin(), ranks.end());
    ranks.erase(std::unique(ranks.begin(), ranks.end()), ranks.end());
    auto rank = ranks.begin();
    while (!Place(items, hidden, rightEdge, minGap, spots) && rank != ranks.end()) {
        // Controls of one rank go together (single and double page are one choice).
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].dropRank == *rank) hidden[i] = true;
        }
        ++rank;
    }
    return spots;
}

}  // namespace reader
