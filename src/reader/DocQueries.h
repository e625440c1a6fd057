#pragma once

#include <cstdint>
#include <vector>

#include <QEvent>
#include <QPointF>
#include <QPolygonF>
#include <QSizeF>
#include <QString>

#include "pdfhelper/PdfWork.h"

class QPdfDocument;

namespace reader {

using OutlineEntry = pdfwork::OutlineEntry;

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
