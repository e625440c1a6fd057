#include "ui/KXEdit.h"

#include "ui/Palette.h"

CKXEdit::CKXEdit(QWidget* parent)
    : QLineEdit(parent), m_border(kx::kEditBorder), m_back(Qt::white), m_text(Qt::black) {
    ApplyColors();
}

void CKXEdit::SetBorderColor(const QColor& c) {
    m_border = c;
    ApplyColors();
}

void CKXEdit::SetBackColor(const QColor& c) {
    m_back = c;
    ApplyColors();
}

void CKXEdit::SetTextColor(const QColor& c) {
    m_text = c;
    ApplyColors();
}

void CKXEdit::SetHintText(const std::string& hint) { setPlaceholderText(QString::fromStdString(hint)); }

void CKXEdit::ApplyColors() {
    setStyleSheet(QStringLiteral("QLineEdit{border:1px solid %1;background:%2;color:%3;padding:0 2px;}")
                      .arg(m_border.name(), m_back.name(), m_text.name()));
}
