#include "ui/PlainToolTip.h"

#include <QTextDocument>

QString PlainToolTip(const QString& text) {
    // Escaped and wrapped in a paragraph: rich text whose only content is the text itself.
    return text.isEmpty() ? text : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}
