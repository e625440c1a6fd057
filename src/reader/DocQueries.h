#pragma once

#include <cstdint>
#include <vector>

#include <QEvent>
#include <QPointF>
#include <QPolygonF>
#include <QSizeF>
#include <QString>

class QPdfDocument;

namespace reader {

// One entry of a document's outline, in the order a tree shows them (depth first).
struct OutlineEntry {
    QString title;
    int page = 0;   // 0-based
    int level = 0;  // 0 at the top
};

// The outline as PDFium's bookmark model reads it. Runs on the render worker: the model
// walks the document under PDFium's lock, and the window only ever sees the copy.
std::vector<OutlineEntry> ReadOutline(QPdfDocument& doc);

class COutlineEvent : public QEvent {
public:
    static QEvent::Type EventType();
    COutlineEvent(std::uint64_t docId, std::vector<OutlineEntry> entries)
        : QEvent(EventType()), docId(docId), entries(std::move(entries)) {}
    const std::uint64_t docId;
    std::vector<OutlineEntry> entries;
};

// Text between two points of one page (points from the page's top left).
struct TextSelection {
    int page = -1;  // 0-based; -1 when nothing is selected
    QString text;
    std::vector<QPolygonF> bounds;  // in points
    QSizeF pagePoints;              // the page's own size
};

TextSelection SelectText(QPdfDocument& doc, int page, QPointF from, QPointF to);

class CSelectionEvent : public QEvent {
public:
    static QEvent::Type EventType();
    CSelectionEvent(std::uint64_t docId, std::uint64_t seq, TextSelection selection)
        : QEvent(EventType()), docId(docId), seq(seq), selection(std::move(selection)) {}
    const std::uint64_t docId;
    const std::uint64_t seq;
    TextSelection selection;
};

}  // namespace reader
