/*
 * Searches the document's text without blocking the window. Start and Next each begin a scan that
 * handles one page per zero-delay timer turn, caching each page's extracted text for later scans.
 * Every scan and every Cancel bump a shared id. A timer callback checks that id and does nothing
 * once another scan has begun, which stops the old scan's work. A Next that arrives mid-scan is
 * counted, and when a hit is found the count is spent on further scans before Found is emitted.
 */
#include "reader/TextSearch.h"

#include <QPdfDocument>
#include <QPdfSelection>
#include <QTimer>

namespace reader {

CTextSearch::CTextSearch(QObject* parent) : QObject(parent) {}

void CTextSearch::SetDocument(std::shared_ptr<QPdfDocument> doc, int pageCount) {
    // Cancel first, so any scan still queued for the old document drops its remaining steps.
    Cancel();
    m_doc = std::move(doc);
    m_pageCount = m_doc ? pageCount : 0;
    m_texts.clear();
    m_hit = SearchHit();
}

void CTextSearch::Cancel() {
    ++m_scanId;
    m_scanning = false;
    m_queuedNext = 0;
}

void CTextSearch::Start(const QString& text, int fromPage) {
    Cancel();
    m_text = text;
    m_hit = SearchHit();
    if (!m_doc || m_pageCount <= 0 || text.isEmpty()) return;
    // The start page is clamped into range: fromPage 50 in a 10-page document starts at page 9.
    ScanFrom(qBound(0, fromPage, m_pageCount - 1), 0);
}

void CTextSearch::Next() {
    if (!m_doc || m_pageCount <= 0 || m_text.isEmpty()) return;
    if (m_scanning) {
        ++m_queuedNext;
        return;
    }
    if (m_hit.page < 0) {
        ScanFrom(0, 0);  // the last scan found nothing; try again from the top
        return;
    }
    // Resumes one character after the current hit, so the same hit is never reported twice.
    ScanFrom(m_hit.page, m_hit.index + 1);
}

void CTextSearch::ScanFrom(int page, int index) {
    ++m_scanId;
    m_scanning = true;
    m_page = page;
    m_fromIndex = index;
    // The start page is visited twice: from `index` on first, from its top at the end.
    m_pagesLeft = m_pageCount + 1;
    const auto id = m_scanId;
    QTimer::singleShot(0, this, [this, id] {
        if (id == m_scanId) Step();
    });
}

const QString& CTextSearch::PageText(int page) {
    auto it = m_texts.find(page);
    // Each page's text is extracted once per document and kept until SetDocument clears the cache.
    if (it == m_texts.end()) it = m_texts.insert(page, m_doc->getAllText(page).text());
    return *it;
}

void CTextSearch::Step() {
    const QString& text = PageText(m_page);
    const int at = text.indexOf(m_text, m_fromIndex, Qt::CaseInsensitive);
    if (at >= 0) {
        m_hit.page = m_page;
        m_hit.index = at;
        m_hit.length = static_cast<int>(m_text.size());
        const QPdfSelection sel = m_doc->getSelectionAtIndex(m_page, at, m_hit.length);
        const auto polys = sel.bounds();
        m_hit.bounds.assign(polys.begin(), polys.end());
        m_hit.pagePoints = m_doc->pagePointSize(m_page);
        m_scanning = false;
        // A Next queued while scanning goes on from this hit without emitting, so Found reports
        // only the last hit asked for.
        if (m_queuedNext > 0) {
            --m_queuedNext;
            const int queued = m_queuedNext;
            ScanFrom(m_hit.page, m_hit.index + 1);
            m_queuedNext = queued;
            return;
        }
        emit Found();
        return;
    }
    // Every page has been tried: the hit is cleared, so the next Next starts over from page 0.
    if (--m_pagesLeft <= 0) {
        m_scanning = false;
        m_queuedNext = 0;
        m_hit = SearchHit();
        emit NotFound();
        return;
    }
    m_page = (m_page + 1) % m_pageCount;
    m_fromIndex = 0;
    const auto id = m_scanId;
    QTimer::singleShot(0, this, [this, id] {
        if (id == m_scanId) Step();
    });
}

}  // namespace reader
