#pragma once

#include <QCursor>
#include <QPixmap>

// The popup's own pictures, drawn at run time so no binary resource is needed: the
// 16 × 12 icon of the count line, the 211 × 130 background and the 25 × 25 "next" button.
inline constexpr int kBitmapNoticeIcon = 143, kBitmapNoticeBackground = 144, kBitmapNoticeNext = 145;
// Any other id gives a null pixmap.
QPixmap NotifyBitmap(int id);

// Cursor 142: the hand shown over the body and the next button.
QCursor NotifyHandCursor();
