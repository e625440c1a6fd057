#pragma once

#include <vector>

namespace reader {

// One control of a one-row toolbar. Left controls keep their order and the spacing they
// have on the full toolbar; right controls stand against the right edge in their order.
struct ToolbarItem {
    bool right = false;
    int x = 0;  // left controls: where the full toolbar has them
    int width = 0;
    int gapAfter = 0;  // right controls: room before the next right control shown
    int dropRank = 0;  // 0: always shown; else hidden, lowest first, while the row is too narrow
};

struct ToolbarSpot {
    int x = 0;
    bool shown = true;
};

// Where each item goes in a row ending at `rightEdge`: the left controls from where the full
// toolbar has them, the right ones against the edge, and, while they would overlap (less than
// `minGap` apart), the least important controls hidden, those after them moving up.
std::vector<ToolbarSpot> FitToolbar(const std::vector<ToolbarItem>& items, int rightEdge, int minGap);

}  // namespace reader
