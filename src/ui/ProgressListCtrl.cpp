/*
 * Paints a report list whose cells are centred icons, progress bars or aligned text, all taken
 * from the base list's item data. A progress value lives only as cell text: SetProgress writes it
 * as a decimal string, and GetProgress reads it back through ParseProgressText. PrePaint fills the
 * area below the last item and the strip right of the last column. DrawItem then paints one row
 * cell by cell, checking the image column first, then a progress descriptor, then plain text.
 * Per-column text formats sit in a 100-slot array that DrawItem uses; CellToolTip skips columns of
 * 100 and above.
 */
#include "ui/ProgressListCtrl.h"

#include <QFontDatabase>
#include <QPainter>

#include "ui/KXHeaderCtrl.h"

namespace {
// Center wins over Right, and with neither the text is left-aligned; without VCenter it is
// top-aligned, and without SingleLine it wraps. For example, Right|VCenter|SingleLine gives
// AlignRight|AlignVCenter.
int ToQtAlign(int fmt) {
    int a = (fmt & qv::TextFormat::Center)  ? Qt::AlignHCenter
            : (fmt & qv::TextFormat::Right) ? Qt::AlignRight
                                            : Qt::AlignLeft;
    a |= (fmt & qv::TextFormat::VCenter) ? Qt::AlignVCenter : Qt::AlignTop;
    if (!(fmt & qv::TextFormat::SingleLine)) a |= Qt::TextWordWrap;
    return a;
}
}  // namespace

// Reads an optional sign and then digits from the first 31 characters, stopping at the first
// non-digit, so "45%" gives 45, "-7" gives -7, and "" or "abc" gives 0.
int ParseProgressText(const std::string& text) {
    const std::string t = text.substr(0, 31);
    std::size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
    long long v = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
        v = v * 10 + (t[i] - '0');
        // Stopping once the value passes one billion keeps a long run of digits from overflowing
        // the accumulator.
        if (v > 1000000000LL) break;
    }
    return static_cast<int>(negative ? -v : v);
}

CProgressListCtrl::CProgressListCtrl(QWidget* parent) : CKXListCtrl(parent) {}

void CProgressListCtrl::SetColumnTextFormat(int column, int flags) {
    // Outside 0..99 the array has no slot, so the call does nothing.
    if (column < 0 || column >= 100) return;
    m_formats[column] = flags;
    update();
}

int CProgressListCtrl::GetColumnTextFormat(int column) const {
    return column >= 0 && column < 100 ? m_formats[column] : 0;
}

void CProgressListCtrl::SetRowHeight(int pixels) { CKXListCtrl::SetRowHeight(pixels); }

CProgressListCtrl::ProgressColumn& CProgressListCtrl::AddProgressColumn(int column) {
    // Removing first leaves at most one descriptor per column. The returned reference stays valid
    // while other columns are added, because list nodes never move; it lasts until this column is
    // added again.
    m_progressColumns.remove_if([column](const ProgressColumn& d) { return d.column == column; });
    m_progressColumns.push_back(ProgressColumn{column});
    update();
    return m_progressColumns.back();
}

const CProgressListCtrl::ProgressColumn* CProgressListCtrl::FindProgressColumn(int column) const {
    for (const ProgressColumn& d : m_progressColumns) {
        if (d.column == column) return &d;
    }
    return nullptr;
}

// Returns -1 before touching the text when the column has no descriptor. The previous value is
// parsed from the current text, and only this cell is repainted, at once, when asked.
int CProgressListCtrl::SetProgress(int item, int value, int column, bool repaint) {
    if (!FindProgressColumn(column)) return -1;
    const int previous = GetProgress(item, column);
    SetItemText(item, column, std::to_string(value));
    if (repaint) this->repaint(GetSubItemRect(item, column));
    return previous;
}

int CProgressListCtrl::GetProgress(int item, int column) const {
    return ParseProgressText(GetItemText(item, column));
}

bool CProgressListCtrl::SetItemImage(int item, int column, int image) {
    const bool ok = CKXListCtrl::SetItemImage(item, column, image);
    if (ok) repaint(GetSubItemRect(item, column));
    return ok;
}

// A hollow 1-pixel frame covering x left..right-1, y top..bottom-1.
void CProgressListCtrl::FrameCell(QPainter& p, int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top) return;
    p.fillRect(left, top, right - left, 1, gridColor);
    p.fillRect(left, bottom - 1, right - left, 1, gridColor);
    p.fillRect(left, top, 1, bottom - top, gridColor);
    p.fillRect(right - 1, top, 1, bottom - top, gridColor);
}

// Rows past the item count use the last row's height, or 21 when there are no items. rowsFit adds
// one so a partly visible row is filled too. For example, a height of 200 with h = 21 gives 10
// rows, so with 3 items indices 3..9 are painted. Starting at index = count keeps the colour
// alternation in step with the real rows.
void CProgressListCtrl::PrePaint(QPainter& p, const QRect& area) {
    const int paintRight = area.left() + area.width();
    const int count = GetItemCount();
    const QRect last = count > 0 ? GetItemRect(count - 1) : QRect();
    const int h = count > 0 ? last.height() : 21;
    const int rowsFit = height() / h + 1;
    int y = count > 0 ? last.top() + last.height() : 21;
    const int columns = GetColumnCount();
    for (int index = count; index < rowsFit; ++index, y += h) {
        p.fillRect(QRect(0, y, paintRight, h), RowColor(index));
        for (int c = 0; c < columns; ++c) {
            const int left = GetHeaderCtrl()->ColumnLeft(c), right = left + GetColumnWidth(c);
            // Every column but the first starts one pixel left, so neighbouring frames share one
            // vertical line instead of drawing two.
            FrameCell(p, c == 0 ? left : left - 1, y - 1, right, y + h);
        }
    }
    // The strip right of the last column of every row.
    for (int i = 0; i < count; ++i) {
        const QRect row = GetItemRect(i);
        // ColumnLeft(columns) is the left edge just past the last column. Without columns the
        // row's own right edge is used.
        const int lastRight = columns > 0 ? GetHeaderCtrl()->ColumnLeft(columns) : row.left() + row.width();
        const QRect strip(QPoint(lastRight - 1, row.top()), QPoint(paintRight - 1, row.bottom()));
        p.fillRect(strip, RowColor(i));
        FrameCell(p, strip.left(), strip.top() - 1, paintRight, row.top() + row.height());
    }
}

// Switches to the system general font for the whole row and restores the caller's font at the end.
// With extend set, each cell's fill runs to the paint area's right edge, and later cells paint
// over it.
void CProgressListCtrl::DrawItem(QPainter& p, int item, const QRect& area) {
    const QFont oldFont = p.font();
    p.setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    const int paintRight = area.left() + area.width();
    const QRect row = GetItemRect(item);
    const int rowRight = row.left() + row.width();
    const int columns = GetColumnCount();
    for (int i = 0; i < columns; ++i) {
        const QRect cell = GetSubItemRect(item, i);
        const int l = cell.left(), t = cell.top(), r = cell.left() + cell.width(),
                  b = cell.top() + cell.height();
        const int fillRight = extend ? paintRight : rowRight;
        p.fillRect(QRect(l, t, std::max(0, fillRight - l), cell.height()),
                   IsSelected(item) ? selectedRowColor : RowColor(item));
        p.setPen(textColor);
        FrameCell(p, i == 0 ? l : l - 1, t - 1, r, b);
        // Only the last cell gets this extra frame, which closes the strip between its right edge
        // and the paint area's edge.
        if (extend && i == columns - 1) FrameCell(p, r - 1, t - 1, paintRight, b);

        if (i == imageColumn) {
            if (HasImageList()) {
                const QPixmap img = ImageAt(GetItemImage(item, i), PaintRatio(p));
                const int colLeft = GetHeaderCtrl()->ColumnLeft(i), colWidth = GetColumnWidth(i);
                // The 16 × 16 icon is centred in the column's header extent rather than in the
                // sub-item rect. A null pixmap from a missing image index is skipped.
                if (!img.isNull())
                    p.drawPixmap(colLeft + (colWidth - 16) / 2, t + (cell.height() - 16) / 2, 16, 16, img);
            }
        } else if (const ProgressColumn* desc = FindProgressColumn(i)) {
            DrawProgressCell(p, cell, GetProgress(item, i), *desc);
        } else if (i < 100) {
            // With textMargin 4, a cell from x 0 to 100 gets a text box from x 4 to 95. Column 0's
            // right edge comes from its column width rather than from the sub-item rect.
            const int right = (i == 0 ? l + GetColumnWidth(0) : r) - textMargin;
            const QRect text(QPoint(l + textMargin, t + 2), QPoint(right - 1, b - 1));
            QString s = QString::fromStdString(GetItemText(item, i)).left(255);
            // Text wider than its cell keeps its start: a right-aligned cell would
            // otherwise lose the beginning.
            if (p.fontMetrics().horizontalAdvance(s) > text.width())
                s = p.fontMetrics().elidedText(s, Qt::ElideRight, text.width());
            p.drawText(text, ToQtAlign(m_formats[i]), s);
        }
    }
    p.setFont(oldFont);
}

// Returns the full text only when it would be elided by DrawItem. Image columns, progress columns
// and columns of 100 and above never get a tip.
QString CProgressListCtrl::CellToolTip(int item, int column) const {
    if (column == imageColumn || FindProgressColumn(column) || column >= 100) return {};
    // Measured as DrawItem draws it: its font, its margins, at most 255 characters.
    const QString text = QString::fromStdString(GetItemText(item, column)).left(255);
    const QFontMetrics metrics(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    return metrics.horizontalAdvance(text) > GetColumnWidth(column) - 2 * textMargin ? text : QString();
}

// The bar sits inside the back image's borders plus 2 pixels. Its width is the inner width times v
// / 100, so an inner width of 100 and v = 45 gives 45 pixels. A bar narrower than its own left and
// right borders is not drawn. With the default descriptor the text "45%" is right-aligned in a box
// from the cell's right − 38 to right − 11.
void CProgressListCtrl::DrawProgressCell(QPainter& p, const QRect& cell, int v, const ProgressColumn& desc) {
    progressBack.Draw(p, cell);
    const QMargins bb = progressBack.Borders();
    const QRect inner(QPoint(cell.left() + bb.left() + 2, cell.top() + bb.top() + 2),
                      QPoint(cell.left() + cell.width() - bb.right() - 2 - 1,
                             cell.top() + cell.height() - bb.bottom() - 2 - 1));
    if (v != 0) {
        const int w = static_cast<int>(inner.width() * v * 0.01);
        const QMargins barb = progressBar.Borders();
        if (w >= barb.left() + barb.right())
            progressBar.Draw(p, QRect(inner.left(), inner.top(), w, inner.height()));
    }
    if (desc.showText) {
        const int R = cell.left() + cell.width();
        const QRect box(QPoint(R - desc.textLeftFromRight, cell.top()),
                        QPoint(R - desc.textRightFromRight - 1, cell.top() + cell.height() - 1));
        p.setPen(textColor);
        p.drawText(box, ToQtAlign(desc.textFormat), QString::number(v) + QLatin1Char('%'));
    }
}
