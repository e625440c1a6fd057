// The view's search hits, mouse, text selection and outline.
#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfDocument>

#include "reader/PdfCtrl.h"
#include "reader/PdfHelperClient.h"
#include "reader/RenderWorker.h"
#include "reader/TextSearch.h"

namespace {
// Worker call slots: a newer call of the same slot replaces one not started yet.
enum : int { kCallSelection = 2 };
}  // namespace

// PDF points of a page to view pixels: the page fitted into its slot, centred, as the
// render worker draws it.
QTransform CPdfCtrl::PageTransform(const QRect& slot, const QSizeF& points) {
    QTransform t;
    if (points.width() <= 0 || points.height() <= 0 || slot.isEmpty()) return t;
    const QSizeF fitted = points.scaled(QSizeF(slot.size()), Qt::KeepAspectRatio);
    const double s = fitted.width() / points.width();
    t.translate(slot.x() + (slot.width() - fitted.width()) / 2,
                slot.y() + (slot.height() - fitted.height()) / 2);
    t.scale(s, s);
    return t;
}

void CPdfCtrl::OnSearchFound() {
    const reader::SearchHit& hit = m_search->Current();
    if (!m_doc || hit.page < 0 || hit.page >= m_pageCount) return;
    const bool moved = hit.page != m_current;
    m_current = hit.page;
    ShowRow(RowOfCurrent());
    // Bring the hit itself into view when the page is taller than the window.
    if (!hit.bounds.empty()) {
        const QSizeF points = hit.pagePoints.isEmpty() ? m_pagePoints[hit.page] : hit.pagePoints;
        const QTransform toView = PageTransform(PageRectInView(m_current + 1), points);
        const int hitY = static_cast<int>(toView.map(hit.bounds.front()).boundingRect().top());
        if (hitY < 0 || hitY > height() - 20) SetScroll(m_scrollX, m_scrollY + hitY - height() / 3);
    }
    update();
    if (moved) emit CurrentPageChanged(m_current + 1);
    emit SearchFinished(true);
}

// --- outline --------------------------------------------------------------------

void CPdfCtrl::RequestOutline() {
    if (!m_doc || m_outlineAsked) return;
    m_outlineAsked = true;
    StartHelper();
    if (m_helperState == HelperState::kFailed) {
        OutlineNotRead();
    } else {
        // Read by the helper: its PDFium holds its own lock for the seconds a big outline
        // takes, and the pages keep rendering here meanwhile.
        m_helper->AskOutline(m_docId);
    }
}

void CPdfCtrl::OutlineNotRead() {
    m_outline.clear();
    m_outlineKnown = m_outlineUnread = true;
    emit OutlineReady();
}

// --- selection ------------------------------------------------------------------

int CPdfCtrl::PageAt(QPoint viewPos, QPointF* pagePoint) const {
    for (int page : VisiblePages()) {
        const QRect r = PageRectInView(page);
        if (!r.contains(viewPos)) continue;
        if (pagePoint) {
            const QSizeF points = m_pagePoints[page - 1];
            *pagePoint = PageTransform(r, points).inverted().map(QPointF(viewPos));
        }
        return page;
    }
    return 0;
}

void CPdfCtrl::SelectText(int page, QPointF from, QPointF to) {
    if (!m_doc || page < 1 || page > m_pageCount) return;
    const std::uint64_t docId = m_docId, seq = ++m_selectionSeq;
    m_worker->Call(kCallSelection, m_doc, [docId, seq, i = page - 1, from, to](QPdfDocument& doc) -> QEvent* {
        return new reader::CSelectionEvent(docId, seq, reader::SelectText(doc, i, from, to));
    });
}

void CPdfCtrl::OnSelectionDone(reader::CSelectionEvent* done) {
    // Only the answer to the last question counts; a press since then cleared it.
    if (done->docId != m_docId || done->seq != m_selectionSeq || !m_doc) return;
    m_selection = std::move(done->selection);
    update();
    emit SelectionChanged();
}

void CPdfCtrl::ClearSelection() {
    ++m_selectionSeq;  // answers still on their way are dropped
    if (m_selection.page < 0) return;
    m_selection = reader::TextSelection();
    update();
    emit SelectionChanged();
}

bool CPdfCtrl::IsOnSelection(QPoint viewPos) const {
    QPointF point;
    if (m_selection.page < 0 || PageAt(viewPos, &point) != m_selection.page + 1) return false;
    for (const QPolygonF& poly : m_selection.bounds) {
        // A little room around the characters, as a hand is no finer.
        if (poly.boundingRect().adjusted(-2, -2, 2, 2).contains(point)) return true;
    }
    return false;
}

bool CPdfCtrl::CopySelection() {
    if (m_selection.page < 0 || m_selection.text.isEmpty()) return false;
    QApplication::clipboard()->setText(m_selection.text);
    return true;
}

void CPdfCtrl::DrawSelection(QPainter& p, const QRect& pageRect, int page) const {
    if (m_selection.page != page || m_selection.bounds.empty()) return;
    const QSizeF points = m_selection.pagePoints.isEmpty() ? m_pagePoints[page] : m_selection.pagePoints;
    p.save();
    p.setTransform(PageTransform(pageRect, points), true);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 120, 230, 90));
    for (const QPolygonF& poly : m_selection.bounds) p.drawPolygon(poly);
    p.restore();
}

// --- mouse --------------------------------------------------------------------------

void CPdfCtrl::mousePressEvent(QMouseEvent* event) {
    if (m_doc) DropOpeningPicture();  // what is pressed on is the page itself
    if (event->button() == Qt::LeftButton) {
        const QPoint pos = event->position().toPoint();
        m_pressed = true;
        m_selecting = false;
        m_pressPos = pos;
        m_pressPage = PageAt(pos, &m_pressPoint);
        ClearSelection();
        // A drag over a page selects its text; in continuous mode a drag beside the
        // pages scrolls them.
        if (m_continuous && m_pressPage == 0) {
            m_dragging = true;
            m_dragLast = pos;
            setCursor(Qt::ClosedHandCursor);
        }
    }
    QWidget::mousePressEvent(event);
}

void CPdfCtrl::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (m_dragging) {
        const QPoint delta = pos - m_dragLast;
        m_dragLast = pos;
        SetScroll(m_scrollX - delta.x(), m_scrollY - delta.y());
        TrackCurrentFromScroll();
    } else if (m_pressed && m_pressPage > 0 && (event->buttons() & Qt::LeftButton)) {
        if (!m_selecting && (pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
            m_selecting = true;
            setCursor(Qt::IBeamCursor);
        }
        if (m_selecting) {
            // The selection stays on the page it started on.
            const QRect r = PageRectInView(m_pressPage);
            const QPoint clamped(std::clamp(pos.x(), r.left(), r.right()),
                                 std::clamp(pos.y(), r.top(), r.bottom()));
            const QPointF to =
                PageTransform(r, m_pagePoints[m_pressPage - 1]).inverted().map(QPointF(clamped));
            SelectText(m_pressPage, m_pressPoint, to);
        }
    }
    QWidget::mouseMoveEvent(event);
}

void CPdfCtrl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        if (m_dragging || m_selecting) unsetCursor();
        m_dragging = false;
        m_selecting = false;
        m_pressed = false;
    }
    QWidget::mouseReleaseEvent(event);
}

void CPdfCtrl::wheelEvent(QWheelEvent* event) {
    // The reader decides what a wheel turn does (page turn or scroll steps).
    event->ignore();
}
