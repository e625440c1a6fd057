/*
 * Draws a pair of up and down arrows beside a line edit and steps the integer in it. A click reads
 * the current value from the buddy's text through GetPos, adds or subtracts the step, and SetPos
 * clamps the result, writes it back and signals a change. Without a buddy the stored position is
 * used instead.
 */
#include "ui/KXSpinButton.h"

#include <algorithm>

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include "ui/Palette.h"
#include "util/Number.h"

CKXSpinButton::CKXSpinButton(QWidget* parent)
    : QWidget(parent), m_thumb(kx::kAccent), m_border(kx::kEditBorder), m_fill(kx::kLightBack) {
    resize(16, 22);
}

void CKXSpinButton::SetBuddy(QLineEdit* buddy) {
    m_buddy = buddy;
    if (!m_buddy) return;
    const QRect g = m_buddy->geometry();
    // The buddy's geometry is in its parent's coordinates, so the arrows line up with it only when
    // both share that parent.
    setGeometry(g.right() + 1, g.top(), width(), g.height());
}

void CKXSpinButton::SetRange(int lower, int upper) {
    m_lower = std::min(lower, upper);
    m_upper = std::max(lower, upper);
    // Reversed bounds are swapped first, so (10, 0) gives the range 0..10.
    m_pos = std::clamp(m_pos, m_lower, m_upper);
}

void CKXSpinButton::SetStep(int step) { m_step = std::max(1, step); }

void CKXSpinButton::SetColors(const QColor& thumb, const QColor& border, const QColor& fill) {
    m_thumb = thumb;
    m_border = border;
    m_fill = fill;
    update();
}

int CKXSpinButton::GetPos() const {
    if (!m_buddy) return m_pos;
    const long long n = ParseLeadingNumber(m_buddy->text().toStdString());
    return static_cast<int>(std::clamp<long long>(n, m_lower, m_upper));
}

void CKXSpinButton::SetPos(int pos) {
    pos = std::clamp(pos, m_lower, m_upper);
    const bool changed = pos != m_pos;
    m_pos = pos;
    // The text is rewritten even when the position is unchanged, so a buddy showing 150 in a
    // 0..100 range reads 100 afterwards. The signal fires only on a new position.
    if (m_buddy && m_buddy->text() != QString::number(m_pos)) m_buddy->setText(QString::number(m_pos));
    if (changed) emit posChanged(m_pos);
}

void CKXSpinButton::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !isEnabled()) return;
    const long long current = GetPos();
    // The upper half steps up. Example: range 0..100, step 5, buddy "98" gives 98 + 5 = 103, which
    // is clamped to 100.
    const long long next = current + (e->position().y() < height() / 2.0 ? m_step : -m_step);
    SetPos(static_cast<int>(std::clamp<long long>(next, m_lower, m_upper)));
}

void CKXSpinButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), m_fill);
    p.setPen(m_border);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.drawLine(0, height() / 2, width(), height() / 2);
    p.setBrush(isEnabled() ? m_thumb : QColor(Qt::gray));
    p.setPen(Qt::NoPen);
    const int cx = width() / 2, q = height() / 4;
    p.drawPolygon(QPolygon({QPoint(cx - 3, q + 2), QPoint(cx + 3, q + 2), QPoint(cx, q - 1)}));
    p.drawPolygon(QPolygon({QPoint(cx - 3, 3 * q - 2), QPoint(cx + 3, 3 * q - 2), QPoint(cx, 3 * q + 1)}));
}
