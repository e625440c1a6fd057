#include "reader/PdfCtrl.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QPainter>
#include <QPdfDocument>
#include <QTimer>
#include <QWheelEvent>

#include "reader/RenderWorker.h"
#include "reader/TextSearch.h"
#include "util/ResultCodes.h"
#include "util/ThreadHandOff.h"

using reader::CRenderDoneEvent;
using reader::RenderJob;

namespace {

constexpr int kGap = 8;
constexpr int kMargin = 8;
constexpr int kScrollStep = 40;  // a wheel notch is three steps
// A page image never grows beyond this many device pixels on a side (an A4 page
// then takes at most about 47 MB); beyond it the page is drawn scaled up.
constexpr int kMaxRenderSide = 4096;
const QSizeF kA4Points(595, 842);

}  // namespace

CPdfCtrl::CPdfCtrl(QWidget* parent)
    : QWidget(parent),
      m_background(FromColorRef(kDefaultBackground)),
      m_paper(FromColorRef(kDefaultPaper)),
      m_search(std::make_unique<reader::CTextSearch>()),
      m_worker(std::make_unique<reader::CRenderWorker>(this)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    connect(m_search.get(), &reader::CTextSearch::Found, this, &CPdfCtrl::OnSearchFound);
    connect(m_search.get(), &reader::CTextSearch::NotFound, this, [this] {
        update();
        emit SearchFinished(false);
    });
}

CPdfCtrl::~CPdfCtrl() {
    m_search.reset();
    m_worker->Dispose(std::move(m_doc));
    m_worker.reset();  // joined before anything it might post to goes away
}

QColor CPdfCtrl::FromColorRef(std::uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

int CPdfCtrl::OpenDocument(const std::string& path) {
    CloseDocument();
    // PDFium parses the file on the render worker: a big book never holds up the window.
    m_loading = true;
    m_worker->Load(path, ++m_loadId);
    return S_OK;
}

void CPdfCtrl::OnLoadDone(reader::CLoadDoneEvent* done) {
    if (!m_loading || done->loadId != m_loadId) {
        m_worker->Dispose(std::move(done->doc));  // opened too late: another file was asked for
        return;
    }
    m_loading = false;
    if (!done->doc) {
        update();
        emit DocumentOpened(0);
        return;
    }
    m_doc = std::move(done->doc);
    m_pageCount = done->pageCount;
    QSizeF first = done->firstPage;
    if (first.width() <= 0 || first.height() <= 0) first = kA4Points;
    // Only the first page is measured: asking PDFium for every page's size costs
    // about 0.1 ms a page, which a 5,000-page book would feel at every open.
    m_pagePoints.assign(m_pageCount, first);
    m_current = 0;
    m_scrollX = m_scrollY = 0;
    ++m_epoch;
    m_search->SetDocument(m_doc, m_pageCount);
    Relayout();
    ShowRow(0);
    emit DocumentOpened(m_pageCount);
}

void CPdfCtrl::CloseDocument() {
    if (m_loading) {
        m_loading = false;
        m_worker->CancelLoad();
    }
    m_search->SetDocument(nullptr, 0);
    m_worker->Clear();
    m_worker->Dispose(std::move(m_doc));
    m_doc.reset();
    m_pageCount = 0;
    m_current = -1;
    m_pagePoints.clear();
    m_cache.Clear();
    ++m_epoch;
    m_scrollX = m_scrollY = 0;
    m_layout.Build(reader::LayoutParams{}, m_pagePoints);
    update();
}

int CPdfCtrl::GetCurrentPage() const { return m_doc ? m_current + 1 : 0; }

int CPdfCtrl::GetPageCount() const { return m_pageCount; }

int CPdfCtrl::NextPage() {
    if (!m_doc) return 0;
    const int row = RowOfCurrent();
    if (row + 1 < m_layout.RowCount()) {
        m_current = m_layout.FirstPageOfRow(row + 1);
        ShowRow(row + 1);
    }
    return 0;
}

int CPdfCtrl::PreviousPage() {
    if (!m_doc) return 0;
    const int row = RowOfCurrent();
    if (row > 0) {
        m_current = m_layout.FirstPageOfRow(row - 1);
        ShowRow(row - 1);
    }
    return 0;
}

int CPdfCtrl::GoToPage(int page) {
    if (!m_doc) return 0;
    m_current = std::clamp(page, 1, m_pageCount) - 1;
    ShowRow(RowOfCurrent());
    return 0;
}

void CPdfCtrl::FirstPage() { GoToPage(1); }

void CPdfCtrl::LastPage() { GoToPage(m_pageCount); }

void CPdfCtrl::SetSinglePage(bool single) {
    if (single == m_single) return;
    m_single = single;
    Relayout();
    if (m_doc) ShowRow(RowOfCurrent());
}

void CPdfCtrl::SetContinuous(bool continuous) {
    if (continuous == m_continuous) return;
    m_continuous = continuous;
    Relayout();
    if (m_doc) ShowRow(RowOfCurrent());
}

void CPdfCtrl::SetZoom(double zoom) {
    if (zoom != kFitPage && zoom != kFitWidth && !(zoom > 0)) return;
    m_zoom = zoom;
    Relayout();
    if (m_doc) ShowRow(RowOfCurrent());
}

bool CPdfCtrl::SetBackgroundColor(std::uint32_t colorRef) {
    m_background = FromColorRef(colorRef);
    update();
    return true;
}

void CPdfCtrl::SetPageColor(std::uint32_t colorRef) {
    m_paper = FromColorRef(colorRef);
    update();
}

bool CPdfCtrl::RestoreDefaultColors() {
    m_background = FromColorRef(kDefaultBackground);
    m_paper = FromColorRef(kDefaultPaper);
    update();
    return true;
}

bool CPdfCtrl::FindText(const char* text) {
    if (!m_doc) return false;
    if (text) {
        m_search->Start(QString::fromUtf8(text), m_current);
    } else {
        m_search->Next();
    }
    return true;
}

bool CPdfCtrl::SearchBusy() const { return m_search->Busy(); }

int CPdfCtrl::HitPage() const { return m_search->Current().page + 1; }

int CPdfCtrl::HitIndex() const { return m_search->Current().index; }

QRect CPdfCtrl::HitRectInView() const {
    const reader::SearchHit& hit = m_search->Current();
    if (!m_doc || hit.page < 0 || hit.bounds.empty()) return QRect();
    const QRect page = PageRectInView(hit.page + 1);
    if (page.isEmpty()) return QRect();
    const QSizeF points = hit.pagePoints.isEmpty() ? m_pagePoints[hit.page] : hit.pagePoints;
    const QTransform toView = PageTransform(page, points);
    QRectF box;
    for (const QPolygonF& poly : hit.bounds) box = box.united(toView.map(poly).boundingRect());
    return box.toAlignedRect().intersected(rect());
}

void CPdfCtrl::ScrollStep(bool towardsStart) {
    if (!m_doc) return;
    SetScroll(m_scrollX, m_scrollY + (towardsStart ? -1 : 1) * ScrollStepPixels());
    if (m_continuous) TrackCurrentFromScroll();
}

int CPdfCtrl::ScrollStepPixels() const { return kScrollStep; }

void CPdfCtrl::SetCacheBudget(std::size_t bytes) { m_cache.SetBudget(bytes, m_current); }

// --- layout ---------------------------------------------------------------

double CPdfCtrl::ComputeScale() const {
    const QSizeF ref = m_pagePoints.empty() ? kA4Points : m_pagePoints.front();
    const int perRow = m_single ? 1 : 2;
    const double availW = std::max(1, width() - 2 * kMargin - (perRow - 1) * kGap);
    const double availH = std::max(1, height() - 2 * kMargin);
    double scale;
    if (m_zoom == kFitWidth) {
        scale = availW / (perRow * ref.width());
    } else if (m_zoom == kFitPage) {
        scale = std::min(availW / (perRow * ref.width()), availH / ref.height());
    } else {
        scale = m_zoom / 100.0 * logicalDpiX() / 72.0;
    }
    return std::clamp(scale, 0.02, 10.0);
}

void CPdfCtrl::Relayout() {
    const double scale = ComputeScale();
    if (scale != m_scale) {
        m_scale = scale;
        // Every image size changes with the scale: what is cached or queued is useless.
        m_cache.Clear();
        ++m_epoch;
    }
    reader::LayoutParams params;
    params.perRow = m_single ? 1 : 2;
    params.firstColumn = m_single ? 1 : 2;  // the cover stands alone on the right
    params.scale = m_scale;
    params.gap = kGap;
    params.margin = kMargin;
    m_layout.Build(params, m_pagePoints);
    SetScroll(m_scrollX, m_scrollY);
    ScheduleRenders();
    update();
}

int CPdfCtrl::RowOfCurrent() const { return m_doc ? m_layout.RowOf(std::max(0, m_current)) : 0; }

void CPdfCtrl::ShowRow(int row) {
    if (m_continuous && m_layout.RowCount() > 0) {
        SetScroll(m_scrollX, m_layout.RowTop(row) - kMargin);
    } else {
        SetScroll(m_scrollX, 0);
    }
    ScheduleRenders();
    update();
}

int CPdfCtrl::MaxScrollY() const {
    if (m_layout.RowCount() == 0) return 0;
    const int contentH =
        m_continuous ? m_layout.ContentSize().height() : m_layout.RowHeight(RowOfCurrent()) + 2 * kMargin;
    return std::max(0, contentH - height());
}

int CPdfCtrl::MaxScrollX() const { return std::max(0, m_layout.ContentSize().width() - width()); }

void CPdfCtrl::SetScroll(int x, int y) {
    m_scrollX = std::clamp(x, 0, MaxScrollX());
    m_scrollY = std::clamp(y, 0, MaxScrollY());
    ScheduleRenders();
    update();
}

// Widget position of content point (0,0).
QPoint CPdfCtrl::ContentOrigin() const {
    if (m_layout.RowCount() == 0) return QPoint();
    const QSize content = m_layout.ContentSize();
    const int x = content.width() < width() ? (width() - content.width()) / 2 : -m_scrollX;
    if (m_continuous) {
        const int y = content.height() < height() ? (height() - content.height()) / 2 : -m_scrollY;
        return QPoint(x, y);
    }
    const int row = RowOfCurrent();
    const int rowSpan = m_layout.RowHeight(row) + 2 * kMargin;
    const int top = rowSpan < height() ? (height() - rowSpan) / 2 : -m_scrollY;
    return QPoint(x, top - (m_layout.RowTop(row) - kMargin));
}

int CPdfCtrl::TrackCurrentFromScroll() {
    if (!m_doc || !m_continuous) return m_current;
    int page;
    if (m_scrollY >= MaxScrollY() && MaxScrollY() > 0) {
        page = m_pageCount - 1;
    } else if (m_scrollY <= 0) {
        page = 0;
    } else {
        // The row under the upper third of the window is the one being read.
        page = m_layout.FirstPageOfRow(m_layout.RowAt(m_scrollY + height() / 3));
    }
    if (page != m_current) {
        m_current = page;
        emit CurrentPageChanged(m_current + 1);
    }
    return m_current;
}

QRect CPdfCtrl::PageRectInView(int page) const {
    const int i = page - 1;
    if (i < 0 || i >= m_layout.PageCount()) return QRect();
    if (!m_continuous && m_layout.RowOf(i) != RowOfCurrent()) return QRect();
    return m_layout.PageRect(i).translated(ContentOrigin());
}

std::vector<int> CPdfCtrl::VisiblePages() const {
    std::vector<int> pages;
    if (!m_doc || m_layout.RowCount() == 0) return pages;
    int firstRow, lastRow;
    if (m_continuous) {
        const int originY = ContentOrigin().y();
        firstRow = m_layout.RowAt(-originY);
        lastRow = m_layout.RowAt(-originY + height());
    } else {
        firstRow = lastRow = RowOfCurrent();
    }
    const QRect view = rect();
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int i = m_layout.FirstPageOfRow(row); i <= m_layout.LastPageOfRow(row); ++i) {
            if (PageRectInView(i + 1).intersects(view)) pages.push_back(i + 1);
        }
    }
    return pages;
}

QSize CPdfCtrl::RenderSize(int page) const {
    QSize size = m_layout.PagePixelSize(page) * devicePixelRatioF();
    if (size.width() > kMaxRenderSide || size.height() > kMaxRenderSide) {
        size.scale(kMaxRenderSide, kMaxRenderSide, Qt::KeepAspectRatio);
    }
    return size.expandedTo(QSize(1, 1));
}

bool CPdfCtrl::IsPageRendered(int page) const {
    const int i = page - 1;
    if (!m_doc || i < 0 || i >= m_pageCount) return false;
    return const_cast<reader::CPageCache&>(m_cache).Find(i, RenderSize(i)) != nullptr;
}

int CPdfCtrl::PendingRenders() const { return m_worker->Pending(); }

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

void CPdfCtrl::IssueRenders() {
    if (!m_doc) {
        m_worker->Clear();
        return;
    }
    if (!isVisible()) {
        // A hidden reader (its tab not chosen, pages turned by the timer) renders
        // nothing until it is shown again.
        m_worker->SetJobs(m_doc, m_epoch, {});
        return;
    }
    std::vector<int> wanted = VisiblePages();
    const QPoint centre = rect().center();
    std::stable_sort(wanted.begin(), wanted.end(), [&](int a, int b) {
        return (PageRectInView(a).center() - centre).manhattanLength() <
               (PageRectInView(b).center() - centre).manhattanLength();
    });
    // Read ahead: the row after the last visible one, then the row before the first.
    if (!wanted.empty()) {
        const int lastRow = m_layout.RowOf(*std::max_element(wanted.begin(), wanted.end()) - 1);
        const int firstRow = m_layout.RowOf(*std::min_element(wanted.begin(), wanted.end()) - 1);
        for (int row : {lastRow + 1, firstRow - 1}) {
            if (row < 0 || row >= m_layout.RowCount()) continue;
            for (int i = m_layout.FirstPageOfRow(row); i <= m_layout.LastPageOfRow(row); ++i)
                wanted.push_back(i + 1);
        }
    }
    std::vector<RenderJob> jobs;
    for (int page : wanted) {
        const int i = page - 1;
        const QSize size = RenderSize(i);
        if (m_cache.Find(i, size)) continue;
        jobs.push_back(RenderJob{i, size});
    }
    m_worker->SetJobs(m_doc, m_epoch, std::move(jobs));
}

void CPdfCtrl::OnRenderDone(CRenderDoneEvent* done) {
    if (done->epoch != m_epoch || !m_doc || done->page >= m_pageCount) return;
    if (done->size != RenderSize(done->page)) return;
    m_cache.Insert(done->page, done->size, done->image, done->image.isNull(), m_current);
    if (!PageRectInView(done->page + 1).intersects(rect())) return;
    update(PageRectInView(done->page + 1));
}

bool CPdfCtrl::event(QEvent* event) {
    MarkTakenOver(event);  // render results are posted by the worker
    if (event->type() == CRenderDoneEvent::EventType()) {
        m_worker->Delivered();
        OnRenderDone(static_cast<CRenderDoneEvent*>(event));
        return true;
    }
    if (event->type() == reader::CLoadDoneEvent::EventType()) {
        OnLoadDone(static_cast<reader::CLoadDoneEvent*>(event));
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
    if (!m_doc) return;
    const reader::SearchHit& hit = m_search->Current();
    for (int page : VisiblePages()) {
        const QRect r = PageRectInView(page);
        if (!r.intersects(event->rect())) continue;
        auto* entry = m_cache.Find(page - 1, RenderSize(page - 1));
        if (entry && !entry->image.isNull()) {
            p.drawImage(r, entry->image);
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
        p.setPen(QColor(0, 0, 0, 90));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        if (entry && !entry->shown) {
            entry->shown = true;
            emit PageShown(page);
        }
    }
}

// --- search and mouse ---------------------------------------------------------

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

void CPdfCtrl::mousePressEvent(QMouseEvent* event) {
    if (m_continuous && event->button() == Qt::LeftButton) {
        m_dragging = true;
        m_dragLast = event->position().toPoint();
        setCursor(Qt::ClosedHandCursor);
    }
    QWidget::mousePressEvent(event);
}

void CPdfCtrl::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragging) {
        const QPoint pos = event->position().toPoint();
        const QPoint delta = pos - m_dragLast;
        m_dragLast = pos;
        SetScroll(m_scrollX - delta.x(), m_scrollY - delta.y());
        TrackCurrentFromScroll();
    }
    QWidget::mouseMoveEvent(event);
}

void CPdfCtrl::mouseReleaseEvent(QMouseEvent* event) {
    if (m_dragging && event->button() == Qt::LeftButton) {
        m_dragging = false;
        unsetCursor();
    }
    QWidget::mouseReleaseEvent(event);
}

void CPdfCtrl::wheelEvent(QWheelEvent* event) {
    // The reader decides what a wheel turn does (page turn or scroll steps).
    event->ignore();
}
