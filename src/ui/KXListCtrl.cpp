/*
 * Draws a report-style list below its own header and vertical scroll bar. Rows are kept in a
 * vector of cells, each row with its data value and selected flag; m_mark is the anchor for
 * keyboard moves and shift ranges. The header owns column titles, widths and formats, and row and
 * cell rectangles are built from it. Scrolling moves by whole rows. Sorting goes through header
 * clicks or explicit calls, and it restores the mark by the marked row's data value. PrePaint and
 * DrawItem do the actual drawing.
 */
#include "ui/KXListCtrl.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <numeric>

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

#include "ui/KXHeaderCtrl.h"
#include "ui/Palette.h"
#include "ui/PlainToolTip.h"
#include "ui/SkinScrollBar.h"

CKXListCtrl::CKXListCtrl(QWidget* parent)
    : QWidget(parent), m_header(new CKXHeaderCtrl(this)), m_scroll(new CSkinScrollBar(Qt::Vertical, this)) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_scroll->hide();
    // The bar's value is a row index, so any change only needs a repaint.
    connect(m_scroll, &QScrollBar::valueChanged, this, [this] { update(); });
    connect(m_header, &CKXHeaderCtrl::columnClicked, this, &CKXListCtrl::headerClicked);
    // A column with sort code 0 cannot be sorted. Clicking the sorted column again reverses the
    // order; clicking any other column starts ascending.
    connect(m_header, &CKXHeaderCtrl::columnClicked, this, [this](int column) {
        if (GetColumnSortCode(column) == 0) return;
        const bool ascending = column == m_sortColumn ? !m_sortAscending : true;
        SortByColumn(column, ascending);
    });
    connect(m_header, &CKXHeaderCtrl::columnsChanged, this, [this] { update(); });
}

CKXListCtrl::~CKXListCtrl() = default;

int CKXListCtrl::InsertColumn(int index, const std::string& title, int format, int width) {
    const int at = m_header->InsertColumn(index, QString::fromStdString(title), format, width);
    for (Row& r : m_rows) {
        // Only rows that already have `at` or more cells get an empty cell. Shorter rows stay
        // short and are grown later by CellAt when written.
        if (static_cast<int>(r.cells.size()) >= at) r.cells.insert(r.cells.begin() + at, Cell{});
    }
    return at;
}

int CKXListCtrl::GetColumnCount() const { return m_header->GetItemCount(); }

int CKXListCtrl::GetColumnWidth(int column) const {
    return column >= 0 && column < GetColumnCount() ? m_header->GetColumn(column).width : 0;
}

void CKXListCtrl::SetColumnWidth(int column, int width) { m_header->SetColumnWidth(column, width); }

int CKXListCtrl::InsertItem(int index, const std::string& text, int image) {
    index = std::clamp(index, 0, GetItemCount());
    Row r;
    // Every row has at least one cell, so column 0's text has a place even before any column
    // exists.
    r.cells.resize(std::max(1, GetColumnCount()));
    r.cells[0] = Cell{text, image};
    m_rows.insert(m_rows.begin() + index, std::move(r));
    // The mark follows its row: a mark at 3 with an insert at 3 moves to 4.
    if (m_mark >= index) ++m_mark;
    UpdateScrollBar();
    update();
    return index;
}

bool CKXListCtrl::DeleteItem(int item) {
    if (item < 0 || item >= GetItemCount()) return false;
    const bool wasSelected = m_rows[item].selected;
    m_rows.erase(m_rows.begin() + item);
    // The mark is dropped when its row goes, and moves up one when a row above it goes.
    if (m_mark == item)
        m_mark = -1;
    else if (m_mark > item)
        --m_mark;
    UpdateScrollBar();
    update();
    if (wasSelected) emit selectionChanged();
    return true;
}

void CKXListCtrl::DeleteAllItems() {
    const bool hadSelection = GetSelectedCount() > 0;
    m_rows.clear();
    m_mark = -1;
    UpdateScrollBar();
    update();
    if (hadSelection) emit selectionChanged();
}

CKXListCtrl::Cell* CKXListCtrl::CellAt(int item, int column) {
    if (item < 0 || item >= GetItemCount() || column < 0) return nullptr;
    auto& cells = m_rows[item].cells;
    // Writing grows a short row up to the column count (at least 1). With 3 columns, a 1-cell row
    // grows to 3 cells for column 2, and column 3 gives nullptr.
    if (column >= static_cast<int>(cells.size())) {
        if (column >= std::max(1, GetColumnCount())) return nullptr;
        cells.resize(column + 1);
    }
    return &cells[column];
}

const CKXListCtrl::Cell* CKXListCtrl::CellAt(int item, int column) const {
    if (item < 0 || item >= GetItemCount() || column < 0) return nullptr;
    const auto& cells = m_rows[item].cells;
    // The const overload never grows a row. A missing cell reads as empty text and image -1.
    return column < static_cast<int>(cells.size()) ? &cells[column] : nullptr;
}

bool CKXListCtrl::SetItemText(int item, int column, const std::string& text) {
    Cell* c = CellAt(item, column);
    if (!c) return false;
    // Unchanged text costs no repaint, and a change repaints only that cell.
    if (c->text != text) {
        c->text = text;
        update(GetSubItemRect(item, column));
    }
    return true;
}

std::string CKXListCtrl::GetItemText(int item, int column) const {
    const Cell* c = CellAt(item, column);
    return c ? c->text : std::string();
}

bool CKXListCtrl::SetItemData(int item, std::uintptr_t data) {
    if (item < 0 || item >= GetItemCount()) return false;
    m_rows[item].data = data;
    return true;
}

std::uintptr_t CKXListCtrl::GetItemData(int item) const {
    return item >= 0 && item < GetItemCount() ? m_rows[item].data : 0;
}

bool CKXListCtrl::SetItemImage(int item, int column, int image) {
    Cell* c = CellAt(item, column);
    if (!c) return false;
    c->image = image;
    update(GetSubItemRect(item, column));
    return true;
}

int CKXListCtrl::GetItemImage(int item, int column) const {
    const Cell* c = CellAt(item, column);
    return c ? c->image : -1;
}

int CKXListCtrl::FindItemByData(std::uintptr_t data) const {
    for (int i = 0; i < GetItemCount(); ++i) {
        if (m_rows[i].data == data) return i;
    }
    return -1;
}

bool CKXListCtrl::IsSelected(int item) const {
    return item >= 0 && item < GetItemCount() && m_rows[item].selected;
}

void CKXListCtrl::SetSelected(int item, bool selected) {
    // Repeating the current state neither repaints nor signals.
    if (item < 0 || item >= GetItemCount() || m_rows[item].selected == selected) return;
    m_rows[item].selected = selected;
    // Selecting moves the anchor; deselecting leaves it where it was.
    if (selected) m_mark = item;
    update();
    emit selectionChanged();
}

void CKXListCtrl::ClearSelection() {
    bool changed = false;
    for (Row& r : m_rows) {
        changed |= r.selected;
        r.selected = false;
    }
    if (changed) {
        update();
        emit selectionChanged();
    }
}

std::vector<int> CKXListCtrl::GetSelectedItems() const {
    std::vector<int> out;
    for (int i = 0; i < GetItemCount(); ++i) {
        if (m_rows[i].selected) out.push_back(i);
    }
    return out;
}

void CKXListCtrl::SetRowHeight(int pixels) {
    m_rowHeight = std::max(1, pixels);
    UpdateScrollBar();
    update();
}

// The bar counts rows, so value 5 with 20-pixel rows scrolls 100 pixels. A hidden bar means no
// scrolling.
int CKXListCtrl::ScrollOffset() const { return m_scroll->isVisible() ? m_scroll->value() * m_rowHeight : 0; }

int CKXListCtrl::TopIndex() const { return m_scroll->isVisible() ? m_scroll->value() : 0; }

QRect CKXListCtrl::GetItemRect(int item) const {
    if (item < 0 || item >= GetItemCount()) return {};
    const int width = std::max(m_header->TotalWidth(), 0);
    // The header height is the origin: item 3 with 20-pixel rows and no scrolling starts at y=79.
    // The width is the sum of the columns, not the widget width.
    return QRect(0, CKXHeaderCtrl::kHeight + item * m_rowHeight - ScrollOffset(), width, m_rowHeight);
}

QRect CKXListCtrl::GetSubItemRect(int item, int column) const {
    QRect row = GetItemRect(item);
    if (row.isNull() || column < 0 || column >= std::max(1, GetColumnCount())) return {};
    if (column == 0) return row;  // the report view's bounds of column 0 are the whole row
    return QRect(m_header->ColumnLeft(column), row.top(), GetColumnWidth(column), row.height());
}

QRect CKXListCtrl::CellTextRect(int item, int column) const {
    QRect r = GetSubItemRect(item, column);
    // Text of column 0 is limited to that column's width, even though its sub-item rectangle spans
    // the whole row.
    if (column == 0) r.setWidth(GetColumnWidth(0));
    return r;
}

int CKXListCtrl::ColumnAt(int x) const {
    for (int c = 0; c < GetColumnCount(); ++c) {
        const int left = m_header->ColumnLeft(c);
        // Column bounds come straight from the header's unscrolled ColumnLeft.
        if (x >= left && x < left + GetColumnWidth(c)) return c;
    }
    return -1;
}

QString CKXListCtrl::CellToolTip(int item, int column) const {
    const QString text = QString::fromStdString(GetItemText(item, column));
    // The 8 pixels are the 4-pixel padding on each side that DrawItem uses. A tip is shown only
    // when the text is clipped.
    const int room = CellTextRect(item, column).width() - 8;
    return fontMetrics().horizontalAdvance(text) > room ? text : QString();
}

bool CKXListCtrl::event(QEvent* e) {
    if (e->type() != QEvent::ToolTip) return QWidget::event(e);
    auto* help = static_cast<QHelpEvent*>(e);
    const int item = HitTest(help->pos());
    const int column = item < 0 ? -1 : ColumnAt(help->pos().x());
    const QString tip = column < 0 ? QString() : CellToolTip(item, column);
    // With nothing to show, any open tip is closed.
    if (tip.isEmpty()) {
        QToolTip::hideText();
        e->ignore();
    } else {
        // The cell rectangle keeps the tip open while the mouse stays inside that cell.
        QToolTip::showText(help->globalPos(), PlainToolTip(tip), this, GetSubItemRect(item, column));
    }
    return true;
}

int CKXListCtrl::HitTest(const QPoint& p) const {
    if (p.y() < CKXHeaderCtrl::kHeight) return -1;
    // Row from y: y=60, no scrolling and 20-pixel rows give (60-19)/20 = 2.
    const int item = (p.y() - CKXHeaderCtrl::kHeight + ScrollOffset()) / m_rowHeight;
    return item >= 0 && item < GetItemCount() ? item : -1;
}

void CKXListCtrl::EnsureVisible(int item) {
    if (!m_scroll->isVisible() || item < 0 || item >= GetItemCount()) return;
    const int visibleRows = std::max(1, (height() - CKXHeaderCtrl::kHeight) / m_rowHeight);
    // Scrolls as little as possible. With 10 rows in view at value 0, item 12 sets the value to 3,
    // making it the last visible row.
    if (item < m_scroll->value())
        m_scroll->setValue(item);
    else if (item >= m_scroll->value() + visibleRows)
        m_scroll->setValue(item - visibleRows + 1);
}

void CKXListCtrl::SortItems(const std::function<bool(std::uintptr_t, std::uintptr_t)>& less) {
    // The marked row is remembered by its data value so the mark can be found again after rows
    // move.
    std::uintptr_t markData = m_mark >= 0 ? m_rows[m_mark].data : 0;
    const bool hadMark = m_mark >= 0;
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [&](const Row& a, const Row& b) { return less(a.data, b.data); });
    if (hadMark) m_mark = FindItemByData(markData);
    update();
}

namespace {

// "5000 B", "9.77 KB", "12 MB/s" as bytes; "?" and anything unreadable sort last.
double SizeTextValue(const std::string& text) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // Text with no leading number sorts after every number when ascending.
    if (end == text.c_str()) return std::numeric_limits<double>::max();
    std::string unit(end);
    while (!unit.empty() && unit.front() == ' ') unit.erase(0, 1);
    double scale = 1;
    if (unit.rfind("KB", 0) == 0)
        scale = 1024.0;
    else if (unit.rfind("MB", 0) == 0)
        scale = 1024.0 * 1024;
    else if (unit.rfind("GB", 0) == 0)
        scale = 1024.0 * 1024 * 1024;
    return v * scale;
}

// Text with no leading digits counts as 0.
long long LeadingNumber(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

}  // namespace

void CKXListCtrl::SetColumnSortCode(int column, int code) {
    if (column < 0) return;
    // New slots between the old end and this column start with code 0, meaning not sortable.
    if (static_cast<int>(m_sortCodes.size()) <= column) m_sortCodes.resize(column + 1, 0);
    m_sortCodes[column] = code;
}

int CKXListCtrl::GetColumnSortCode(int column) const {
    return column >= 0 && column < static_cast<int>(m_sortCodes.size()) ? m_sortCodes[column] : 0;
}

void CKXListCtrl::SortByColumn(int column, bool ascending) {
    const int code = GetColumnSortCode(column);
    if (column < 0 || column >= GetColumnCount()) return;
    m_sortColumn = column;
    m_sortAscending = ascending;
    auto text = [column](const Row& r) -> const std::string& {
        static const std::string empty;
        return column < static_cast<int>(r.cells.size()) ? r.cells[column].text : empty;
    };
    auto image = [column](const Row& r) {
        return column < static_cast<int>(r.cells.size()) ? r.cells[column].image : -1;
    };
    auto less = [&](const Row& a, const Row& b) {
        // Either bit 256 or bit 512 selects size parsing. 16 compares leading integers, 128
        // compares image indices, and any other code compares text in locale order.
        if (code & (256 | 512)) return SizeTextValue(text(a)) < SizeTextValue(text(b));
        if (code == 16) return LeadingNumber(text(a)) < LeadingNumber(text(b));
        if (code == 128) return image(a) < image(b);
        return QString::fromStdString(text(a)).localeAwareCompare(QString::fromStdString(text(b))) < 0;
    };
    const std::uintptr_t markData = m_mark >= 0 ? m_rows[m_mark].data : 0;
    const bool hadMark = m_mark >= 0;
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [&](const Row& a, const Row& b) { return ascending ? less(a, b) : less(b, a); });
    if (hadMark) m_mark = FindItemByData(markData);
    update();
}

void CKXListCtrl::SetImageList(const SkinPixmap& strip, int size) {
    m_images = strip;
    // A size of 0 or less falls back to 16-pixel images.
    m_imageSize = size > 0 ? size : 16;
    update();
}

QPixmap CKXListCtrl::ImageAt(int index, qreal ratio) const {
    return m_images.Cell(index, m_imageSize, ratio);
}

int CKXListCtrl::PaintAreaRight() const {
    // Rows are painted only up to the scroll bar's left edge when it shows.
    return m_scroll->isVisible() ? m_scroll->geometry().left() : width();
}

void CKXListCtrl::SetRedraw(bool on) {
    if (m_redraw == on) return;
    m_redraw = on;
    // Turned off, nothing repaints and UpdateScrollBar does nothing, so a batch of inserts costs
    // no layout. Turning it back on does one layout and one repaint.
    setUpdatesEnabled(on);
    if (on) {
        UpdateScrollBar();
        update();
    }
}

void CKXListCtrl::UpdateScrollBar() {
    if (!m_redraw) return;
    // At least one row counts as visible. With height 219 and 20-pixel rows, 10 rows fit; 25 items
    // give a range of 0..15, and 10 items hide the bar.
    const int visibleRows = std::max(1, (height() - CKXHeaderCtrl::kHeight) / m_rowHeight);
    const int extra = GetItemCount() - visibleRows;
    m_scroll->setGeometry(width() - 16, CKXHeaderCtrl::kHeight, 16,
                          std::max(0, height() - CKXHeaderCtrl::kHeight));
    m_scroll->setRange(0, std::max(0, extra));
    m_scroll->setPageStep(visibleRows);
    m_scroll->setVisible(extra > 0);
    // The header is laid out here too, so every resize and row change keeps it across the full
    // width.
    m_header->setGeometry(0, 0, width(), CKXHeaderCtrl::kHeight);
}

void CKXListCtrl::resizeEvent(QResizeEvent*) { UpdateScrollBar(); }

void CKXListCtrl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect area(0, CKXHeaderCtrl::kHeight, PaintAreaRight(), height() - CKXHeaderCtrl::kHeight);
    // The clip keeps rows that scroll partly under the header or the bar from drawing there.
    p.setClipRect(area);
    PrePaint(p, area);
    const int first = TopIndex();
    for (int i = first; i < GetItemCount(); ++i) {
        const QRect r = GetItemRect(i);
        // Painting starts at the top visible row and stops at the first row whose top lies below
        // the widget.
        if (r.top() > height()) break;
        DrawItem(p, i, area);
    }
}

void CKXListCtrl::PrePaint(QPainter& p, const QRect& area) { p.fillRect(area, Qt::white); }

void CKXListCtrl::DrawItem(QPainter& p, int item, const QRect& area) {
    const QRect row = GetItemRect(item);
    // The fill spans the whole paint area, not only the columns, so selection reaches the scroll
    // bar.
    p.fillRect(QRect(0, row.top(), area.right() + 1, row.height()),
               IsSelected(item) ? kx::kHoverBack : Qt::white);
    p.setPen(Qt::black);
    for (int c = 0; c < GetColumnCount(); ++c) {
        const QRect r = CellTextRect(item, c).adjusted(4, 0, -4, 0);
        const int fmt = m_header->GetColumn(c).format;
        const int align = (fmt & qv::TextFormat::Center)  ? Qt::AlignHCenter
                          : (fmt & qv::TextFormat::Right) ? Qt::AlignRight
                                                          : Qt::AlignLeft;
        p.drawText(r, align | Qt::AlignVCenter, QString::fromStdString(GetItemText(item, c)));
    }
}

void CKXListCtrl::mousePressEvent(QMouseEvent* e) {
    setFocus();
    const int item = HitTest(e->position().toPoint());
    const bool ctrl = m_multiSelect && (e->modifiers() & Qt::ControlModifier);
    // Ctrl and Shift count only in multi-select mode, and Shift needs an anchor to extend from.
    const bool shift = m_multiSelect && (e->modifiers() & Qt::ShiftModifier) && m_mark >= 0;
    if (e->button() == Qt::RightButton) {
        // A right click on an unselected row selects it alone, as the report view does.
        if (item >= 0 && !IsSelected(item)) {
            ClearSelection();
            SetSelected(item, true);
        }
        emit itemRightClicked(item, e->globalPosition().toPoint());
        return;
    }
    if (e->button() != Qt::LeftButton) return;
    if (item < 0) {
        // A click on empty space clears the selection unless Ctrl is held, and reports item -1.
        if (!ctrl) ClearSelection();
        emit itemClicked(-1);
        return;
    }
    if (shift) {
        // Shift selects the range between anchor and click and clears every other row; the anchor
        // stays. Anchor 2 with a click on 5 selects rows 2 to 5.
        const int a = std::min(m_mark, item), b = std::max(m_mark, item);
        for (int i = 0; i < GetItemCount(); ++i) m_rows[i].selected = i >= a && i <= b;
        update();
        emit selectionChanged();
    } else if (ctrl) {
        // Ctrl toggles just this row and makes it the new anchor.
        SetSelected(item, !IsSelected(item));
        m_mark = item;
    } else {
        for (int i = 0; i < GetItemCount(); ++i) m_rows[i].selected = i == item;
        m_mark = item;
        update();
        emit selectionChanged();
    }
    emit itemClicked(item);
}

void CKXListCtrl::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    emit itemDoubleClicked(HitTest(e->position().toPoint()));
}

void CKXListCtrl::wheelEvent(QWheelEvent* e) {
    if (!m_scroll->isVisible()) return;
    // A standard 120-unit wheel notch scrolls 3 rows. Scrolling up gives a positive delta and
    // lowers the value.
    m_scroll->setValue(m_scroll->value() - e->angleDelta().y() / 40);
}

void CKXListCtrl::keyPressEvent(QKeyEvent* e) {
    if (GetItemCount() == 0) return;
    int target = m_mark;
    // With no anchor (-1), Down goes to row 0, and Up is clamped to row 0 as well.
    if (e->key() == Qt::Key_Down)
        target = std::min(GetItemCount() - 1, m_mark + 1);
    else if (e->key() == Qt::Key_Up)
        target = std::max(0, m_mark - 1);
    else if (e->key() == Qt::Key_A && (e->modifiers() & Qt::ControlModifier) && m_multiSelect) {
        // Ctrl+A selects every row but leaves the anchor where it was.
        for (Row& r : m_rows) r.selected = true;
        update();
        emit selectionChanged();
        return;
    } else {
        QWidget::keyPressEvent(e);
        return;
    }
    // An arrow key moves to a single selection on the target row and scrolls it into view.
    for (int i = 0; i < GetItemCount(); ++i) m_rows[i].selected = i == target;
    m_mark = target;
    EnsureVisible(target);
    update();
    emit selectionChanged();
}
