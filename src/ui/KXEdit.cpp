/*
 * Wraps QLineEdit with border, background and text colours kept in three members, plus an optional
 * digits-only typing filter. Each colour setter stores its value and rebuilds the whole style
 * sheet, so setting one colour keeps the other two.
 */
#include "ui/KXEdit.h"

#include <QKeyEvent>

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

void CKXEdit::keyPressEvent(QKeyEvent* e) {
    // Key combinations with Ctrl, Alt or Meta are let through untouched.
    if (m_numberOnly && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        const QString typed = e->text();
        for (QChar c : typed) {
            // Non-printable keys such as Backspace and the arrows pass. One printable non-digit
            // character drops the whole key event, including any digits typed with it.
            if (c.isPrint() && !(c >= u'0' && c <= u'9')) {
                e->accept();  // swallowed, as a number-only box does
                return;
            }
        }
    }
    QLineEdit::keyPressEvent(e);
}
