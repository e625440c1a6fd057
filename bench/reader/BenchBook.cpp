/*
 * Writes a synthetic A4 PDF with Qt's PDF writer, where each page gets a heading, forty numbered
 * text lines and a gradient-filled box beneath them.
 */
#include "BenchBook.h"

#include <QFont>
#include <QLinearGradient>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

void MakeBenchBook(const std::string& path, int pages) {
    QPdfWriter writer(QString::fromStdString(path));
    writer.setPageSize(QPageSize(QPageSize::A4));
    // At 72 dpi one unit is one point, so the A4 page is 595 by 842 and the box from x 60 to 535
    // fits inside it.
    writer.setResolution(72);
    QPainter p(&writer);
    QFont font("DejaVu Serif");
    font.setPixelSize(11);
    p.setFont(font);
    for (int n = 1; n <= pages; ++n) {
        if (n > 1) writer.newPage();
        // The chapter number is n / 20 + 1, so pages 1 to 19 are chapter 1 and page 20 starts
        // chapter 2.
        p.drawText(60, 50, QString("Chapter %1, page %2").arg(n / 20 + 1).arg(n));
        for (int line = 0; line < 40; ++line) {
            p.drawText(
                60, 80 + line * 14,
                QString(
                    "Line %1: the quick brown fox jumps over the lazy dog while the reader turns page %2.")
                    .arg(line + 1)
                    .arg(n));
        }
        QLinearGradient g(0, 660, 0, 780);
        g.setColorAt(0, QColor(40, 90, 160));
        g.setColorAt(1, QColor(230, 240, 250));
        p.fillRect(60, 660, 475, 120, g);
    }
}
