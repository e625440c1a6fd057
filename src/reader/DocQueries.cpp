#include "reader/DocQueries.h"

#include <functional>

#include <QPdfBookmarkModel>
#include <QPdfDocument>
#include <QPdfSelection>

namespace reader {

QEvent::Type COutlineEvent::EventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

QEvent::Type CSelectionEvent::EventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

std::vector<OutlineEntry> ReadOutline(QPdfDocument& doc) {
    std::vector<OutlineEntry> entries;
    QPdfBookmarkModel model;
    model.setDocument(&doc);
    const auto title = static_cast<int>(QPdfBookmarkModel::Role::Title);
    const auto page = static_cast<int>(QPdfBookmarkModel::Role::Page);
    std::function<void(const QModelIndex&, int)> walk = [&](const QModelIndex& parent, int level) {
        const int rows = model.rowCount(parent);
        for (int row = 0; row < rows; ++row) {
            const QModelIndex index = model.index(row, 0, parent);
            entries.push_back({model.data(index, title).toString(), model.data(index, page).toInt(), level});
            // Malformed outlines can nest absurdly deep; a tree that deep helps nobody.
            if (level < 64) walk(index, level + 1);
        }
    };
    walk(QModelIndex(), 0);
    model.setDocument(nullptr);  // before the document can go away
    return entries;
}

TextSelection SelectText(QPdfDocument& doc, int page, QPointF from, QPointF to) {
    TextSelection result;
    QPdfSelection sel = doc.getSelection(page, from, to);
    // PDFium wants both ends on (or near) a character: a drag that ends past the end of a
    // line, or starts before its beginning, is pulled back towards the other end.
    const double dir = to.x() >= from.x() ? 1 : -1;
    for (double pull = 4; sel.text().isEmpty() && pull <= 256; pull *= 2)
        sel = doc.getSelection(page, from, QPointF(to.x() - dir * pull, to.y()));
    for (double pull = 4; sel.text().isEmpty() && pull <= 256; pull *= 2)
        sel = doc.getSelection(page, QPointF(from.x() + dir * pull, from.y()), to);
    if (!sel.isValid() || sel.text().isEmpty()) return result;
    result.page = page;
    result.pagePoints = doc.pagePointSize(page);
    result.text = sel.text();
    const auto polys = sel.bounds();
    result.bounds.assign(polys.begin(), polys.end());
    return result;
}

}  // namespace reader
