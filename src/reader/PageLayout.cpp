/*
 * Places pages on a grid in device pixels. Build clamps the parameters and scales each page. It
 * takes the widest page of each column and the tallest of each row, stacks the rows with running
 * tops, then puts each page in its cell. The row queries read the stored parameters and row tops,
 * so their answers match the last Build.
 */
#include "reader/PageLayout.h"

#include <algorithm>
#include <cmath>

namespace reader {

void CPageLayout::Build(const LayoutParams& params, const std::vector<QSizeF>& pagePoints) {
    m_params = params;
    m_params.perRow = std::max(1, params.perRow);
    // Clamping keeps page 0 in row 0.
    m_params.firstColumn = std::clamp(params.firstColumn, 1, m_params.perRow);
    const int n = static_cast<int>(pagePoints.size());
    m_pageRects.assign(n, QRect());
    m_rowTop.clear();
    m_rowHeight.clear();
    if (n == 0) {
        m_content = QSize();
        return;
    }
    const int rows = RowOf(n - 1) + 1;
    m_rowTop.assign(rows, 0);
    m_rowHeight.assign(rows, 0);

    std::vector<QSize> px(n);
    for (int i = 0; i < n; ++i) {
        px[i] = QSize(std::max(1, static_cast<int>(std::lround(pagePoints[i].width() * m_params.scale))),
                      std::max(1, static_cast<int>(std::lround(pagePoints[i].height() * m_params.scale))));
    }
    // The widest column decides where the spine is, so that facing pages meet in the middle.
    std::vector<int> colWidth(m_params.perRow, 0);
    for (int i = 0; i < n; ++i) {
        // Page i is firstColumn-1 cells into the grid. With perRow 2 and firstColumn 2, page 0 is
        // column 1 of row 0, and pages 1 and 2 make up row 1.
        const int col = (i + m_params.firstColumn - 1) % m_params.perRow;
        colWidth[col] = std::max(colWidth[col], px[i].width());
        m_rowHeight[RowOf(i)] = std::max(m_rowHeight[RowOf(i)], px[i].height());
    }
    int width = 0;
    for (int w : colWidth) width += w;
    width += m_params.gap * (m_params.perRow - 1);

    int y = m_params.margin;
    for (int r = 0; r < rows; ++r) {
        m_rowTop[r] = y;
        y += m_rowHeight[r] + m_params.gap;
    }
    // The loop added a gap after the last row, which the height must not count.
    m_content = QSize(width + 2 * m_params.margin, y - m_params.gap + m_params.margin);

    for (int i = 0; i < n; ++i) {
        const int row = RowOf(i);
        const int col = (i + m_params.firstColumn - 1) % m_params.perRow;
        int colLeft = m_params.margin;
        for (int c = 0; c < col; ++c) colLeft += colWidth[c] + m_params.gap;
        int x;
        if (m_params.perRow == 1) {
            // With a single column, a narrower page is centred within the widest one.
            x = colLeft + (colWidth[col] - px[i].width()) / 2;
        } else if (col == 0) {
            x = colLeft + colWidth[col] - px[i].width();  // left pages lean on the spine
        } else {
            x = colLeft;
        }
        const int top = m_rowTop[row] + (m_rowHeight[row] - px[i].height()) / 2;
        m_pageRects[i] = QRect(QPoint(x, top), px[i]);
    }
}

int CPageLayout::RowOf(int page) const { return (page + m_params.firstColumn - 1) / m_params.perRow; }

int CPageLayout::FirstPageOfRow(int row) const {
    return std::max(0, row * m_params.perRow - (m_params.firstColumn - 1));
}

int CPageLayout::LastPageOfRow(int row) const {
    // With perRow 2 and firstColumn 2, row 0 ends at page 0 and row 1 at page 2, clamped to the
    // last page.
    return std::min(PageCount() - 1, (row + 1) * m_params.perRow - m_params.firstColumn);
}

int CPageLayout::RowAt(int y) const {
    if (m_rowTop.empty()) return 0;
    auto it = std::upper_bound(m_rowTop.begin(), m_rowTop.end(), y);
    if (it == m_rowTop.begin()) return 0;
    return static_cast<int>(it - m_rowTop.begin()) - 1;
}

}  // namespace reader
