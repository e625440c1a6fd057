#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QHash>
#include <QObject>
#include <QPolygonF>
#include <QSizeF>
#include <QString>

class QPdfDocument;

namespace reader {

struct SearchHit {
    int page = -1;  // 0-based; -1 when there is no hit
    int index = 0;  // character index on the page
    int length = 0;
    std::vector<QPolygonF> bounds;  // in PDF points
    QSizeF pagePoints;              // the hit page's own size
};

// Finds a text page by page, one page per event-loop turn, so that a long document
// never freezes the window. Matching ignores letter case. Each scan carries an id;
// a new scan or a new document makes the old one's work vanish.
class CTextSearch : public QObject {
    Q_OBJECT
public:
    explicit CTextSearch(QObject* parent = nullptr);

    void SetDocument(std::shared_ptr<QPdfDocument> doc, int pageCount);
    // A new search for `text` starting at the top of `fromPage`.
    void Start(const QString& text, int fromPage);
    // The hit after the current one, wrapping past the last page. Nothing when no
    // search was started; queued when a scan is still running.
    void Next();
    void Cancel();

    const QString& Text() const { return m_text; }
    const SearchHit& Current() const { return m_hit; }
    bool Busy() const { return m_scanning; }

signals:
    // A hit was found (Current() holds it).
    void Found();
    // The whole document was scanned without a hit.
    void NotFound();

private:
    void ScanFrom(int page, int index);
    void Step();
    const QString& PageText(int page);

    std::shared_ptr<QPdfDocument> m_doc;
    int m_pageCount = 0;
    QHash<int, QString> m_texts;
    QString m_text;
    SearchHit m_hit;
    bool m_scanning = false;
    int m_queuedNext = 0;
    std::uint64_t m_scanId = 0;
    int m_page = 0;
    int m_fromIndex = 0;
    int m_pagesLeft = 0;
};

}  // namespace reader
