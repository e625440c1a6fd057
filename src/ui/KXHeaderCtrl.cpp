/*
 * Paints a report-list header: a background band plus one stretch image per column, with title
 * text aligned by each column's format bits. Columns are kept as a vector of text, width and
 * format. Every left edge is the sum of the widths before it, shifted by a horizontal offset for
 * scrolling. A press near a column's right edge starts a width drag, and a press anywhere else in
 * a column emits columnClicked. Width changes emit columnsChanged.
 */
#include "ui/KXHeaderCtrl.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>

#include "ui/Palette.h"

CKXHeaderCtrl::CKXHeaderCtrl(QWidget* parent) : QWidget(parent) {
    setFixedHeight(kHeight);
    setMouseTracking(true);
    m_back.SetName("DM_ListHeaderBack");
    m_item.SetName("DM_ListHeaderItem");
    // The images are loaded now and also registered with the skin set, so a later skin change
    // redraws them with the new look.
    m_back.ApplySkin(TheSkins());
    m_item.ApplySkin(TheSkins());
    TheSkins().AddStretchImage(&m_back);
    TheSkins().AddStretchImage(&m_item);
}

int CKXHeaderCtrl::InsertColumn(int index, const QString& text, int format, int width) {
    // An out-of-range index is clamped: -1 inserts first, and a large index appends.
    index = std::clamp(index, 0, GetItemCount());
    m_columns.insert(m_columns.begin() + index, Column{text, std::max(0, width), format});
    update();
    emit columnsChanged();
    return index;
}

bool CKXHeaderCtrl::DeleteColumn(int index) {
    if (index < 0 || index >= GetItemCount()) return false;
    m_columns.erase(m_columns.begin() + index);
    update();
    emit columnsChanged();
    return true;
}

void CKXHeaderCtrl::SetColumnWidth(int index, int width) {
    if (index < 0 || index >= GetItemCount()) return;
    m_columns[index].width = std::max(0, width);
    update();
    emit columnsChanged();
}

int CKXHeaderCtrl::ColumnLeft(int index) const {
    int x = 0;
    // A sum of the widths before index, stopping at the column count. With widths 100 and 50,
    // ColumnLeft(1) is 100, and ColumnLeft(2) or any larger index is 150.
    for (int i = 0; i < index && i < GetItemCount(); ++i) x += m_columns[i].width;
    return x;
}

int CKXHeaderCtrl::TotalWidth() const { return ColumnLeft(GetItemCount()); }

void CKXHeaderCtrl::SetOffset(int x) {
    m_offset = x;
    update();
}

int CKXHeaderCtrl::EdgeAt(int x) const {
    for (int i = 0; i < GetItemCount(); ++i) {
        // Right edges in widget coordinates. A press within 3 pixels grabs that column, and the
        // lowest index wins when edges lie close together.
        const int edge = ColumnLeft(i + 1) - m_offset;
        if (std::abs(x - edge) <= 3) return i;
    }
    return -1;
}

void CKXHeaderCtrl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (m_back.IsLoaded()) {
        m_back.Draw(p, rect());
    } else {
        p.fillRect(rect(), kx::kHoverBack);
    }
    for (int i = 0; i < GetItemCount(); ++i) {
        const QRect r(ColumnLeft(i) - m_offset, 0, m_columns[i].width, height());
        if (m_item.IsLoaded()) {
            m_item.Draw(p, r);
        } else {
            p.setPen(Qt::white);
            p.drawLine(r.right(), 2, r.right(), r.bottom() - 2);
        }
        p.setPen(QColor(0x25, 0x57, 0x84));
        const int fmt = m_columns[i].format;
        // The format bits follow the Windows DT_* flags: bit 1 centres and bit 2 right-aligns.
        // Centring wins if both are set.
        const int align = (fmt & 1) ? Qt::AlignHCenter : (fmt & 2) ? Qt::AlignRight : Qt::AlignLeft;
        p.drawText(r.adjusted(4, 0, -4, 0), align | Qt::AlignVCenter, m_columns[i].text);
    }
}

void CKXHeaderCtrl::mousePressEvent(QMouseEvent* e) {
    const int x = static_cast<int>(e->position().x());
    m_dragColumn = EdgeAt(x);
    // An edge grab takes priority over a column click, so pressing near an edge never emits
    // columnClicked.
    if (m_dragColumn >= 0) {
        m_dragStartX = x;
        m_dragStartWidth = m_columns[m_dragColumn].width;
        return;
    }
    for (int i = 0; i < GetItemCount(); ++i) {
        // The press is compared in content coordinates (offset added back), so the hit matches the
        // column that is drawn there.
        if (x + m_offset >= ColumnLeft(i) && x + m_offset < ColumnLeft(i + 1)) {
            emit columnClicked(i);
            break;
        }
    }
}

void CKXHeaderCtrl::mouseMoveEvent(QMouseEvent* e) {
    const int x = static_cast<int>(e->position().x());
    if (m_dragColumn >= 0 && (e->buttons() & Qt::LeftButton)) {
        // The new width is the start width plus the mouse's travel: start 100 at x=150, then x=130
        // gives 80. SetColumnWidth keeps the width from going below 0.
        SetColumnWidth(m_dragColumn, m_dragStartWidth + x - m_dragStartX);
        return;
    }
    // Without a drag, the cursor only shows whether an edge is under the mouse.
    setCursor(EdgeAt(x) >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
}

void CKXHeaderCtrl::mouseReleaseEvent(QMouseEvent*) { m_dragColumn = -1; }
