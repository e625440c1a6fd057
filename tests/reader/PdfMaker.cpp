#include "PdfMaker.h"

#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>

namespace readertest {

void MakePdf(const std::string& path, int pages, const std::function<std::string(int)>& extra) {
    QPdfWriter writer(QString::fromStdString(path));
    writer.setPageSize(QPageSize(QPageSize::A5));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(72);  // painter units are PDF points
    QPainter p(&writer);
    QFont font("DejaVu Sans");
    font.setPixelSize(14);
    p.setFont(font);
    for (int n = 1; n <= pages; ++n) {
        if (n > 1) writer.newPage();
        p.drawText(40, 60, QString("Page %1").arg(n));
        if (extra) p.drawText(40, 100, QString::fromStdString(extra(n)));
        p.fillRect(kSquareX, kSquareY, kSquareSide, kSquareSide, Qt::black);
    }
}

}  // namespace readertest
