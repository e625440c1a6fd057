/*
 * Does the helper's PDF work through Qt PDF. ReadOutline walks QPdfBookmarkModel depth first into
 * a flat list within the outline limits. RenderPaper renders a page scaled to fit the slot,
 * flattens its alpha onto white and centres it on a white sheet of the asked size.
 */
#include "pdfhelper/PdfWork.h"

#include <functional>

#include <QPainter>
#include <QPdfBookmarkModel>
#include <QPdfDocument>

#include "util/TextCodec.h"

namespace pdfwork {

namespace {

// PDFium leaves the paper transparent. Blending onto white once here makes every
// later paint a plain opaque copy; QPainter's own path for this non-premultiplied
// format is many times slower than this loop.
void FlattenOnWhite(QImage& image) {
    // Any other format is converted first, so that each pixel below reads as unpremultiplied
    // 0xAARRGGBB.
    if (image.format() != QImage::Format_ARGB32) image.convertTo(QImage::Format_ARGB32);
    const int w = image.width();
    for (int y = 0; y < image.height(); ++y) {
        auto* px = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const quint32 c = px[x];
            const quint32 a = c >> 24;
            if (a == 255) continue;
            if (a == 0) {
                px[x] = 0xFFFFFFFFu;
                continue;
            }
            // Each channel becomes (c*a + 255*(255-a))/255. Red 200 at alpha 128 gives (25600 +
            // 32385)/255 = 227.
            const quint32 white = 255 * (255 - a);
            const quint32 r = (((c >> 16) & 0xFF) * a + white) / 255;
            const quint32 g = (((c >> 8) & 0xFF) * a + white) / 255;
            const quint32 b = ((c & 0xFF) * a + white) / 255;
            px[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    }
    // Every alpha is now 255, so the same bits serve as RGB32 without a copy.
    image.reinterpretAsFormat(QImage::Format_RGB32);
}

}  // namespace

QString CutOutlineTitle(const QString& title) {
    const QByteArray utf8 = title.toUtf8();
    // A title within the limit is returned unchanged; a longer one is cut by TruncateUtf8.
    if (static_cast<std::size_t>(utf8.size()) <= kMaxOutlineTitleBytes) return title;
    return QString::fromStdString(TruncateUtf8(utf8.toStdString(), kMaxOutlineTitleBytes));
}

std::vector<OutlineEntry> ReadOutline(QPdfDocument& doc) {
    std::vector<OutlineEntry> entries;
    QPdfBookmarkModel model;
    model.setDocument(&doc);
    const auto title = static_cast<int>(QPdfBookmarkModel::Role::Title);
    const auto page = static_cast<int>(QPdfBookmarkModel::Role::Page);
    std::function<void(const QModelIndex&, int)> walk = [&](const QModelIndex& parent, int level) {
        const int rows = model.rowCount(parent);
        // Once the count is reached, this level stops and so does each enclosing one, since their
        // loops test the same size.
        for (int row = 0; row < rows && entries.size() < kMaxOutlineEntries; ++row) {
            const QModelIndex index = model.index(row, 0, parent);
            entries.push_back({CutOutlineTitle(model.data(index, title).toString()),
                               model.data(index, page).toInt(), level});
            // Children below level 31 are left out, which also bounds how deep walk recurses.
            if (level + 1 < kMaxOutlineDepth) walk(index, level + 1);
        }
    };
    walk(QModelIndex(), 0);
    model.setDocument(nullptr);  // before the document can go away
    return entries;
}

QImage RenderPaper(QPdfDocument& doc, int page, QSize size) {
    const QSizeF points = doc.pagePointSize(page);
    QSize fitted = size;
    if (points.width() > 0 && points.height() > 0) {
        // A 612x792-point page in a 300x300 slot scales to 232x300 (231.8 rounded). expandedTo
        // keeps a very thin page at least one pixel wide.
        fitted = points.scaled(QSizeF(size), Qt::KeepAspectRatio).toSize().expandedTo(QSize(1, 1));
    }
    QImage rendered = doc.render(page, fitted);
    if (rendered.isNull()) return rendered;
    FlattenOnWhite(rendered);
    // Only a page of another shape needs the white sheet; an exact fit is returned as rendered.
    if (fitted == size) return rendered;
    QImage paper(size, QImage::Format_RGB32);
    paper.fill(Qt::white);
    QPainter p(&paper);
    // Centred by halving the spare space: (300 - 232) / 2 puts the page 34 pixels in.
    p.drawImage((size.width() - fitted.width()) / 2, (size.height() - fitted.height()) / 2, rendered);
    return paper;
}

}  // namespace pdfwork
