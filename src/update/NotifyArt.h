#pragma once

#include <QCursor>
#include <QPixmap>

// The popup's own pictures, drawn at run time so no binary resource is needed:
// 143 the 16 × 12 icon of the count line, 144 the 211 × 130 background, 145 the 25 × 25
// "next" button. Any other id gives a null pixmap.
QPixmap NotifyBitmap(int id);

// Cursor 142: the hand shown over the body and the next button.
QCursor NotifyHandCursor();
