#pragma once

#include <vector>

#include <QRect>
#include <QSize>
#include <QSizeF>

namespace reader {

// What decides where pages go. Rows hold `perRow` pages; page 0 sits in column
// `firstColumn` (1-based), so facing pages with the cover alone on the right are
// perRow 2, firstColumn 2.
struct LayoutParams {
    int perRow = 1;
    int firstColumn = 1;
    double scale = 1.0;  // device pixels per PDF point
    int gap = 8;         // pixels between two pages of a row and between rows
    int margin = 8;      // pixels around the content
};

// Page positions in content pixels: rows stacked top to bottom by prefix sums, the
// pages of a row centred on a common spine. A pure function of its inputs.
class CPageLayout {
public:
    void Build(const LayoutParams& params, const std::vector<QSizeF>& pagePoints);

    int PageCount() const { return static_cast<int>(m_pageRects.size()); }
    int RowCount() const { return static_cast<int>(m_rowTop.size()); }
    int RowOf(int page) const;
    int FirstPageOfRow(int row) const;
    int LastPageOfRow(int row) const;
    int RowTop(int row) const { return m_rowTop[row]; }
    int RowHeight(int row) const { return m_rowHeight[row]; }
    // Row holding content y (clamped to the first and last row).
    int RowAt(int y) const;
    QRect PageRect(int page) const { return m_pageRects[page]; }
    QSize PagePixelSize(int page) const { return m_pageRects[page].size(); }
    QSize ContentSize() const { return m_content; }

private:
    LayoutParams m_params;
    std::vector<QRect> m_pageRects;
    std::vector<int> m_rowTop;
    std::vector<int> m_rowHeight;
    QSize m_content;
};

}  // namespace reader
