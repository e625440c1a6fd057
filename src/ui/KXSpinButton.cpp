#include "ui/KXSpinButton.h"

#include <algorithm>

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include "ui/Palette.h"

CKXSpinButton::CKXSpinButton(QWidget* parent) : QWidget(parent) { resize(16, 22); }

void CKXSpinButton::SetBuddy(QLineEdit* buddy) {
    m_buddy = buddy;
    if (!m_buddy) return;
    const QRect g = m_buddy->geometry();
    setGeometry(g.right() + 1, g.top(), width(), g.height());
    connect(m_buddy, &QLineEdit::editingFinished, this, [this] { SetPos(m_buddy->text().toInt()); });
    SyncBuddy();
}

void CKXSpinButton::SetRange(int lower, int upper) {
    m_lower = std::min(lower, upper);
    m_upper = std::max(lower, upper);
    SetPos(m_pos);
}

void CKXSpinButton::SetPos(int pos) {
    pos = std::clamp(pos, m_lower, m_upper);
    const bool changed = pos != m_pos;
    m_pos = pos;
    SyncBuddy();
    if (changed) emit posChanged(m_pos);
}

void CKXSpinButton::SyncBuddy() {
    if (m_buddy && m_buddy->text() != QString::number(m_pos)) m_buddy->setText(QString::number(m_pos));
}

void CKXSpinButton::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    SetPos(m_pos + (e->position().y() < height() / 2.0 ? 1 : -1));
}

void CKXSpinButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kx::kLightBack);
    p.setPen(kx::kEditBorder);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.drawLine(0, height() / 2, width(), height() / 2);
    p.setBrush(kx::kAccent);
    p.setPen(Qt::NoPen);
    const int cx = width() / 2, q = height() / 4;
    p.drawPolygon(QPolygon({QPoint(cx - 3, q + 2), QPoint(cx + 3, q + 2), QPoint(cx, q - 1)}));
    p.drawPolygon(QPolygon({QPoint(cx - 3, 3 * q - 2), QPoint(cx + 3, 3 * q - 2), QPoint(cx, 3 * q + 1)}));
}
