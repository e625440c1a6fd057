/*
 * A draggable bar that moves itself along one axis and resizes the widgets on either side of it. A
 * press records where the bar was grabbed. Each move turns the cursor into a new bar position,
 * clamps it to the range and offers it to the parent as a message event; the bar moves itself only
 * when the parent does not handle that event. MoveWindowBySplitter also moves a grouped partner
 * bar to the same position.
 */
#include "ui/KXSplitter.h"

#include <algorithm>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>

#include "ui/KXMessage.h"
#include "ui/Palette.h"

CKXSplitterWndImage::CKXSplitterWndImage(QWidget* parent, Qt::Orientation dragAxis)
    : QWidget(parent), m_axis(dragAxis) {
    setCursor(m_axis == Qt::Horizontal ? Qt::SplitHCursor : Qt::SplitVCursor);
}

void CKXSplitterWndImage::SetWindows(QWidget* before, QWidget* after) {
    m_before = before;
    m_after = after;
}

void CKXSplitterWndImage::SetRange(int minPos, int maxPos) {
    m_min = std::min(minPos, maxPos);
    m_max = std::max(minPos, maxPos);
}

void CKXSplitterWndImage::SetGroup(CKXSplitterWndImage* other) {
    m_group = other;
    // The link is made both ways, so either bar moves the other.
    if (other && other->m_group != this) other->m_group = this;
}

int CKXSplitterWndImage::Position() const { return m_axis == Qt::Horizontal ? x() : y(); }

void CKXSplitterWndImage::MoveSelf(int pos) {
    if (m_axis == Qt::Horizontal) {
        move(pos, y());
        // The widget before the bar keeps its left edge and ends where the bar begins.
        if (m_before)
            m_before->setGeometry(m_before->x(), m_before->y(), std::max(0, pos - m_before->x()),
                                  m_before->height());
        if (m_after) {
            const int right = m_after->x() + m_after->width();
            // The widget after the bar keeps its right edge and starts just past the bar. Example:
            // a bar 4 wide moved to 200, with the widget after spanning 210..400, gives that
            // widget x 204 and width 196.
            m_after->setGeometry(pos + width(), m_after->y(), std::max(0, right - pos - width()),
                                 m_after->height());
        }
    } else {
        move(x(), pos);
        if (m_before)
            m_before->setGeometry(m_before->x(), m_before->y(), m_before->width(),
                                  std::max(0, pos - m_before->y()));
        if (m_after) {
            const int bottom = m_after->y() + m_after->height();
            m_after->setGeometry(m_after->x(), pos + height(), m_after->width(),
                                 std::max(0, bottom - pos - height()));
        }
    }
}

void CKXSplitterWndImage::MoveWindowBySplitter(int pos) {
    pos = std::clamp(pos, m_min, m_max);
    MoveSelf(pos);
    // The partner is moved with MoveSelf, which does not recurse, and is skipped when it is
    // already at this position.
    if (m_group && m_group->Position() != pos) m_group->MoveSelf(pos);
}

void CKXSplitterWndImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (image.IsLoaded())
        image.Draw(p, rect());
    else
        p.fillRect(rect(), kx::kFrame);
}

void CKXSplitterWndImage::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    m_dragging = true;
    // This is the offset of the press inside the bar, so the bar does not jump to put its edge
    // under the cursor.
    m_grab =
        m_axis == Qt::Horizontal ? static_cast<int>(e->position().x()) : static_cast<int>(e->position().y());
}

void CKXSplitterWndImage::mouseMoveEvent(QMouseEvent* e) {
    if (!m_dragging || !parentWidget()) return;
    const QPoint inParent = mapToParent(e->position().toPoint());
    const int pos =
        std::clamp((m_axis == Qt::Horizontal ? inParent.x() : inParent.y()) - m_grab, m_min, m_max);
    // Returning here sends no message while the cursor moves within the same position.
    if (pos == Position()) return;
    CKXMessageEvent ev(kMsgSplitterMoved, static_cast<std::uintptr_t>(pos),
                       reinterpret_cast<std::intptr_t>(this));
    QCoreApplication::sendEvent(parentWidget(), &ev);
    // A parent that does not lay itself out lets the bar move its neighbours alone.
    if (!ev.handled) MoveWindowBySplitter(pos);
}

void CKXSplitterWndImage::mouseReleaseEvent(QMouseEvent*) { m_dragging = false; }

void PlaceBetweenSplitters(QWidget* page, const QWidget* left, const QWidget* right, int preferredWidth) {
    if (!page || !left || !right) return;
    const int gapLeft = left->x() + left->width() + 6;
    const int gap = std::max(0, right->x() - 6 - gapLeft);
    // Example: a left bar at x 100 that is 4 wide and a right bar at x 500 give gapLeft 110 and
    // gap 384. A preferred width of 300 then places the page at 152, 300 wide.
    if (gap < preferredWidth)
        page->setGeometry(gapLeft, page->y(), gap, page->height());
    else
        page->setGeometry(gapLeft + (gap - preferredWidth) / 2, page->y(), preferredWidth, page->height());
}
