#pragma once

#include <vector>

#include <QImage>
#include <QSize>
#include <QString>

class QPdfDocument;

namespace pdfwork {

// One entry of a document's outline, in the order a tree shows them (depth first).
struct OutlineEntry {
    QString title;
    int page = 0;   // 0-based
    int level = 0;  // 0 at the top
};

// The outline as Qt's bookmark model reads it. Slow on big books: the model loads the
// target page of every entry (parsing its content) under PDFium's lock.
std::vector<OutlineEntry> ReadOutline(QPdfDocument& doc);

// `page` on white paper of exactly `size` device pixels (opaque RGB32): a page of
// another shape than the slot is fitted into it, centred. Null when PDFium fails.
QImage RenderPaper(QPdfDocument& doc, int page, QSize size);

}  // namespace pdfwork
