/*
 * A QLabel that paints only its text itself, either over a translucent background or over a fill
 * when a valid back colour is set. It keeps the label's alignment and word wrap.
 */
#include "ui/KXTransStatic.h"

#include <QPainter>

#include "ui/Palette.h"

CKXTransStatic::CKXTransStatic(QWidget* parent) : QLabel(parent), m_text(Qt::black) {
    // Lets the parent show through wherever nothing is painted.
    setAttribute(Qt::WA_TranslucentBackground);
}

void CKXTransStatic::SetTextColor(const QColor& c) {
    m_text = c;
    update();
}

void CKXTransStatic::SetBackColor(const QColor& c) {
    m_back = c;
    update();
}

void CKXTransStatic::SetTextFont(const QString& face, int pointSize, int weight) {
    QFont f = font();
    if (!face.isEmpty()) f.setFamily(face);
    if (pointSize > 0) f.setPointSize(pointSize);
    // Every weight below 700, such as 600, maps to normal.
    f.setWeight(weight >= 700 ? QFont::Bold : QFont::Normal);
    setFont(f);
}

void CKXTransStatic::ApplySharedStyle() {
    SetBackColor(kx::kLabelBack);
    SetTextFont(QStringLiteral("宋体"), 9, 700);
    SetTextColor(kx::kAccent);
}

void CKXTransStatic::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (m_back.isValid()) p.fillRect(rect(), m_back);
    p.setPen(m_text);
    p.setFont(font());
    // Only text() is drawn, inside the contents rect.
    p.drawText(contentsRect(), static_cast<int>(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0), text());
}
