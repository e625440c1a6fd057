// The view's rendering: what to ask of the render worker, in which order, and painting.
#include <algorithm>
#include <cmath>

#include <QPaintEvent>
#include <QPainter>
#include <QPdfDocument>
#include <QTimer>

#include "reader/PdfCtrl.h"
#include "reader/PdfCtrlConstants.h"
#include "reader/PdfHelperClient.h"
#include "reader/RenderWorker.h"
#include "reader/TextSearch.h"
#include "util/ThreadHandOff.h"

using reader::CRenderDoneEvent;
using reader::RenderJob;
using reader::RenderKind;

QSize CPdfCtrl::RenderSize(int page) const {
    return RenderSizeOf(m_layout.PagePixelSize(page), devicePixelRatioF());
}

QSize CPdfCtrl::RenderSizeOf(QSize pagePixels, qreal ratio) {
    QSize size = pagePixels * ratio;
    if (size.width() > reader::kMaxRenderSide || size.height() > reader::kMaxRenderSide) {
        size.scale(reader::kMaxRenderSide, reader::kMaxRenderSide, Qt::KeepAspectRatio);
    }
    return size.expandedTo(QSize(1, 1));
}

QSize CPdfCtrl::PreviewSize(int page) const {
    const QSizeF points =
        page >= 0 && page < static_cast<int>(m_pagePoints.size()) ? m_pagePoints[page] : reader::kA4Points;
    const double h = kPreviewHeight;
    return QSize(std::max(1, static_cast<int>(std::lround(h * points.width() / points.height()))),
                 kPreviewHeight);
}

bool CPdfCtrl::AllVisibleRendered() const {
    for (int page : VisiblePages()) {
        if (!m_cache.Find(page - 1, RenderSize(page - 1))) return false;
    }
    return true;
}

bool CPdfCtrl::IsPageRendered(int page) const {
    const int i = page - 1;
    if (!m_doc || i < 0 || i >= m_pageCount) return false;
    return m_cache.Find(i, RenderSize(i)) != nullptr;
}

int CPdfCtrl::PendingRenders() const {
    return m_worker->Pending() + (m_rendersScheduled ? 1 : 0) + m_helperOutstanding;
}

QImage CPdfCtrl::Preview(int page) const {
    const int i = page - 1;
    if (!m_doc || i < 0 || i >= m_pageCount) return QImage();
    const auto* entry = m_previews.Find(i, PreviewSize(i));
    return entry ? entry->image : QImage();
}

QSize CPdfCtrl::ShownImageSize(int page) const {
    const int i = page - 1;
    if (!m_doc || i < 0 || i >= m_pageCount) return QSize();
    if (const auto* entry = m_cache.Find(i, RenderSize(i)); entry && !entry->image.isNull())
        return entry->image.size();
    if (const auto* entry = m_previews.Find(i, PreviewSize(i)); entry && !entry->image.isNull())
        return entry->image.size();
    return QSize();
}

void CPdfCtrl::SetThumbnailRange(int first, int last) {
    first = std::max(1, first) - 1;
    last = std::min(last, m_pageCount) - 1;
    if (first == m_thumbFirst && last == m_thumbLast) return;
    m_thumbFirst = first;
    m_thumbLast = last;
    // The thumbnails on screen stay however many previews arrive after them.
    m_previews.SetPinned(first, last);
    ScheduleRenders();
}

void CPdfCtrl::SetPreviewsEnabled(bool enabled) {
    m_previewsEnabled = enabled;
    if (!enabled) m_previews.Clear();
    ScheduleRenders();
    update();
}

void CPdfCtrl::SetCacheBudget(std::size_t bytes) { m_cache.SetBudget(bytes, m_current); }

// --- rendering --------------------------------------------------------------

void CPdfCtrl::ScheduleRenders() {
    if (m_rendersScheduled) return;
    m_rendersScheduled = true;
    // Coalesce a burst of state changes into one new queue.
    QTimer::singleShot(0, this, [this] {
        m_rendersScheduled = false;
        IssueRenders();
    });
}

int CPdfCtrl::RowAhead(int k) const {
    const std::vector<int> visible = VisiblePages();
    if (visible.empty()) return -1;
    const auto [lo, hi] = std::minmax_element(visible.begin(), visible.end());
    const int row = m_direction >= 0 ? m_layout.RowOf(*hi - 1) + k : m_layout.RowOf(*lo - 1) - k;
    return row >= 0 && row < m_layout.RowCount() ? row : -1;
}

void CPdfCtrl::IssueRenders() {
    if (!m_doc) {
        m_worker->Clear();
        return;
    }
    if (!isVisible()) {
        // A hidden reader (its tab not chosen, pages turned by the timer) renders
        // nothing until it is shown again.
        m_worker->SetJobs(m_doc, {});
        return;
    }
    std::vector<RenderJob> jobs;
    std::vector<char> queuedPage(m_pageCount, 0), queuedPreview(m_pageCount, 0);
    auto page = [&](int i) {
        if (i < 0 || i >= m_pageCount || queuedPage[i]) return;
        queuedPage[i] = 1;
        const QSize size = RenderSize(i);
        if (m_cache.Find(i, size)) return;
        RenderJob job{i, size, RenderKind::kPage, m_epoch, {}, 0};
        if (m_previewsEnabled && !m_previews.Find(i, PreviewSize(i))) {
            job.previewSize = PreviewSize(i);
            job.previewEpoch = m_docId;
            queuedPreview[i] = 1;  // it comes with the page
        }
        jobs.push_back(job);
    };
    // The previews the view turns to are the worker's, queued around its pages: on a machine
    // with few cores, a helper rendering them beside the worker left fast flipping without
    // its full pages. Thumbnails shown elsewhere go to the helper process while it serves
    // this document, so that no page render here waits behind them; to the worker, after the
    // pages, when it cannot.
    const bool helperServes = m_helperState == HelperState::kOpening || m_helperState == HelperState::kReady;
    const bool workerPreviews = m_helperState == HelperState::kFailed;
    std::vector<helperproto::PreviewJob> helperJobs;
    bool thumbnails = false;  // set for the thumbnails' own pass below
    auto preview = [&](int i) {
        if (!m_previewsEnabled || i < 0 || i >= m_pageCount || queuedPreview[i]) return;
        queuedPreview[i] = 1;
        const QSize size = PreviewSize(i);
        if (m_previews.Find(i, size)) return;
        // A page with its own image needs no stand-in, but its thumbnail still needs a picture.
        if (!thumbnails && m_cache.Find(i, RenderSize(i))) return;
        if (helperServes && thumbnails) {
            helperJobs.push_back({i, size});
        } else if (workerPreviews || helperServes) {
            jobs.push_back(RenderJob{i, size, RenderKind::kPreview, m_docId, {}, 0});
        }
    };
    auto rowPages = [&](int row, auto&& add) {
        if (row < 0) return;
        for (int i = m_layout.FirstPageOfRow(row); i <= m_layout.LastPageOfRow(row); ++i) add(i);
    };

    std::vector<int> visible = VisiblePages();
    const QPoint centre = rect().center();
    std::stable_sort(visible.begin(), visible.end(), [&](int a, int b) {
        return (PageRectInView(a).center() - centre).manhattanLength() <
               (PageRectInView(b).center() - centre).manhattanLength();
    });
    int lo = 0, hi = -1;  // 0-based, the visible pages
    if (!visible.empty()) {
        lo = *std::min_element(visible.begin(), visible.end()) - 1;
        hi = *std::max_element(visible.begin(), visible.end()) - 1;
    }
    const int ahead = m_direction >= 0 ? 1 : -1;
    const int front = m_direction >= 0 ? hi : lo;
    const int back = m_direction >= 0 ? lo : hi;
    const bool flipping = m_flipping && m_lastTurn.isValid() && m_lastTurn.elapsed() < reader::kFlipWindowMs;
    if (flipping) {
        // Flipping: the next turn may come before a page could be rendered; what makes it
        // show at once goes first.
        for (int k = 1; k <= reader::kFlipPreviewRows; ++k) rowPages(RowAhead(k), preview);
    }
    // This spread, then the next one (usually ready before the turn) and the one before.
    for (int p : visible) page(p - 1);
    rowPages(RowAhead(1), page);
    if (!visible.empty()) {
        const int behind = m_layout.RowOf(back) - ahead;
        if (behind >= 0 && behind < m_layout.RowCount()) rowPages(behind, page);
    }
    // Previews far ahead, should the reader start flipping, and some behind.
    if (!visible.empty()) {
        for (int n = 1; n <= reader::kPreviewPagesAhead; ++n) preview(front + ahead * n);
        for (int n = 1; n <= reader::kPreviewPagesBehind; ++n) preview(back - ahead * n);
    }
    // Thumbnails on screen elsewhere come last: they never hold up the view.
    thumbnails = true;
    for (int i = m_thumbFirst; i <= m_thumbLast; ++i) preview(i);
    m_worker->SetJobs(m_doc, std::move(jobs));
    if (helperServes) {
        m_helper->AskPreviews(m_docId, helperJobs);
        m_helperWanted.assign(m_pageCount, 0);
        for (const auto& job : helperJobs) m_helperWanted[job.page] = 1;
        m_helperOutstanding = static_cast<int>(helperJobs.size());
    }
    if (m_helperState == HelperState::kIdle && AllVisibleRendered()) StartHelper();
    if (flipping) {
        m_flipEnd->start(reader::kFlipWindowMs);  // then the order for reading applies again
    } else {
        m_flipping = false;
    }
}

void CPdfCtrl::OnRenderDone(CRenderDoneEvent* done) {
    if (!m_doc || done->page >= m_pageCount) return;
    if (done->kind == RenderKind::kPreview) {
        if (done->fromHelper && done->epoch == m_docId &&
            done->page < static_cast<int>(m_helperWanted.size()) && m_helperWanted[done->page]) {
            m_helperWanted[done->page] = 0;
            --m_helperOutstanding;
        }
        if (done->epoch != m_docId || !m_previewsEnabled || done->size != PreviewSize(done->page)) return;
        m_previews.Insert(done->page, done->size, done->image, done->image.isNull(), m_current);
        emit PreviewReady(done->page + 1);
        // Only a page still waiting for its own image shows the preview.
        if (m_cache.Find(done->page, RenderSize(done->page))) return;
    } else {
        if (done->epoch != m_epoch || done->size != RenderSize(done->page)) return;
        m_cache.Insert(done->page, done->size, done->image, done->image.isNull(), m_current);
        // The pages themselves take over from the picture of where the book was left.
        if (!m_openingPicture.isNull() && AllVisibleRendered()) DropOpeningPicture();
        // The first spread is on screen: the helper may open the book now.
        if (m_helperState == HelperState::kIdle && AllVisibleRendered()) StartHelper();
    }
    const QRect r = PageRectInView(done->page + 1);
    if (r.intersects(rect())) update(r);
}

bool CPdfCtrl::event(QEvent* event) {
    MarkTakenOver(event);  // render results are posted by the worker
    if (event->type() == CRenderDoneEvent::EventType()) {
        if (!static_cast<CRenderDoneEvent*>(event)->fromHelper) m_worker->Delivered();
        OnRenderDone(static_cast<CRenderDoneEvent*>(event));
        return true;
    }
    if (event->type() == reader::CLoadDoneEvent::EventType()) {
        OnLoadDone(static_cast<reader::CLoadDoneEvent*>(event));
        return true;
    }
    if (event->type() == reader::COutlineEvent::EventType()) {
        auto* outline = static_cast<reader::COutlineEvent*>(event);
        if (outline->docId == m_docId && m_doc) {
            m_outline = std::move(outline->entries);
            m_outlineKnown = true;
            m_outlineUnread = false;
            emit OutlineReady();
        }
        return true;
    }
    if (event->type() == reader::CHelperEvent::EventType()) {
        OnHelperEvent(*static_cast<reader::CHelperEvent*>(event));
        return true;
    }
    if (event->type() == reader::CSelectionEvent::EventType()) {
        OnSelectionDone(static_cast<reader::CSelectionEvent*>(event));
        return true;
    }
    return QWidget::event(event);
}

void CPdfCtrl::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    ScheduleRenders();
}

void CPdfCtrl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Relayout();
    if (m_doc && m_continuous) ShowRow(RowOfCurrent());
}

void CPdfCtrl::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.fillRect(event->rect(), m_background);
    if (!m_openingPicture.isNull()) {
        PaintOpeningPicture(p);
        return;
    }
    if (!m_doc) return;
    const reader::SearchHit& hit = m_search->Current();
    for (int page : VisiblePages()) {
        const QRect r = PageRectInView(page);
        if (!r.intersects(event->rect())) continue;
        auto* entry = m_cache.Find(page - 1, RenderSize(page - 1));
        const reader::CPageCache::Entry* preview =
            entry ? nullptr : m_previews.Find(page - 1, PreviewSize(page - 1));
        if (entry && !entry->image.isNull()) {
            // Rendered at the screen's own resolution: one image pixel per device pixel.
            p.drawImage(r, entry->image);
            emit PageDrawn(page, true);
        } else if (preview && !preview->image.isNull()) {
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            p.drawImage(r, preview->image);
            p.setRenderHint(QPainter::SmoothPixmapTransform, false);
            emit PageDrawn(page, false);
        } else {
            p.fillRect(r, Qt::white);
        }
        if (m_paper != Qt::white) {
            // Multiply: white paper becomes the colour, black ink stays black.
            p.setCompositionMode(QPainter::CompositionMode_Multiply);
            p.fillRect(r, m_paper);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        if (hit.page == page - 1 && !hit.bounds.empty()) {
            // Painting never asks PDFium: its lock may be held by the render worker.
            const QSizeF points = hit.pagePoints.isEmpty() ? m_pagePoints[hit.page] : hit.pagePoints;
            p.save();
            p.setTransform(PageTransform(r, points), true);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 160, 0, 110));
            for (const QPolygonF& poly : hit.bounds) p.drawPolygon(poly);
            p.restore();
        }
        DrawSelection(p, r, page - 1);
        DrawPageFrame(p, r);
        if (entry && !entry->shown) {
            entry->shown = true;
            emit PageShown(page);
        }
    }
}
