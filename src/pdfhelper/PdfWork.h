#pragma once

#include <cstddef>
#include <vector>

#include <QImage>
#include <QSize>
#include <QString>

class QPdfDocument;

namespace pdfwork {

// What an outline may hold, well beyond any real book's (a reference work of a few
// thousand pages has some thousands of entries, six or seven levels and titles of a line),
// so that a crafted one costs the reader no more than that: entries past the count and
// below the depth are left out, longer titles cut (on a character's boundary).
inline constexpr std::size_t kMaxOutlineEntries = 10000;
inline constexpr int kMaxOutlineDepth = 32;                // levels 0 to 31
inline constexpr std::size_t kMaxOutlineTitleBytes = 512;  // of UTF-8

// One entry of a document's outline, in the order a tree shows them (depth first).
struct OutlineEntry {
    QString title;
    int page = 0;   // 0-based
    int level = 0;  // 0 at the top
};

// The outline as Qt's bookmark model reads it, within the limits above. Slow on big
// books: the model loads the target page of every entry (parsing its content) under
// PDFium's lock. The model reads the whole outline before any of it is looked at, and
// guards against no loop in it (one never ends, another overflows the stack): a crafted
// book can make this never return, so only a process that may die calls it (the helper).
std::vector<OutlineEntry> ReadOutline(QPdfDocument& doc);

// The title as an entry keeps it: at most kMaxOutlineTitleBytes of UTF-8.
QString CutOutlineTitle(const QString& title);

// `page` on white paper of exactly `size` device pixels (opaque RGB32): a page of
// another shape than the slot is fitted into it, centred. Null when PDFium fails.
QImage RenderPaper(QPdfDocument& doc, int page, QSize size);

}  // namespace pdfwork
