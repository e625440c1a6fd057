/*
 * Tab moves focus out instead of typing a tab, a style sheet draws the border colour with a white
 * back and black text, and skinned scroll bars are attached.
 */
#include "ui/KXMultiEdit.h"

#include "ui/Palette.h"
#include "ui/SkinScrollBar.h"

CKXMultiEdit::CKXMultiEdit(QWidget* parent) : QPlainTextEdit(parent) {
    setTabChangesFocus(true);
    SetBorderColor(kx::kEditBorder);
    CSkinScrollBar::Attach(this);
}

void CKXMultiEdit::SetBorderColor(const QColor& c) {
    setStyleSheet(
        QStringLiteral("QPlainTextEdit{border:1px solid %1;background:white;color:black;}").arg(c.name()));
}
