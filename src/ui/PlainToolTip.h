#pragma once

#include <QString>

// A tooltip that shows `text` exactly as it stands. Qt takes any tooltip that looks like
// markup for rich text, so a name from a link, a torrent or a book such as "<b>x</b>"
// would be drawn bold (or an <img> fetched) instead of shown.
QString PlainToolTip(const QString& text);
