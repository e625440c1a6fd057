/*
 * Opens, navigates and lays out the document view, and maps pages to widget pixels. OpenDocument
 * only hands the path to the render worker; OnLoadDone takes the worker's answer if it belongs to
 * the latest request, then sizes every page by the first, builds the layout, shows the current row
 * and issues the first renders. Navigation and mode setters change m_current or the layout and end
 * in ShowRow, which sets the scroll; SetScroll clamps it to the layout and schedules renders.
 * m_epoch and m_docId are bumped whenever cached images or pending answers stop matching what is
 * shown. ScaleFor, LayoutFor and OriginOf are static so the same geometry can be computed without
 * a widget.
 */
#include "reader/PdfCtrl.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QPainter>
#include <QPdfDocument>
#include <QTimer>
#include <QWheelEvent>

#include "reader/PdfCtrlConstants.h"
#include "reader/PdfHelperClient.h"
#include "reader/RenderWorker.h"
#include "reader/TextSearch.h"
#include "util/ResultCodes.h"
#include "util/ThreadHandOff.h"

using reader::CRenderDoneEvent;
using reader::RenderJob;

using reader::kA4Points;
using reader::kGap;
using reader::kMargin;

namespace {
constexpr int kScrollStep = 40;  // a wheel notch is three steps
}  // namespace

CPdfCtrl::CPdfCtrl(QWidget* parent)
    : QWidget(parent),
      m_background(FromColorRef(kDefaultBackground)),
      m_paper(FromColorRef(kDefaultPaper)),
      m_search(std::make_unique<reader::CTextSearch>()),
      m_helper(std::make_unique<reader::CPdfHelperClient>(this)),
      m_worker(std::make_unique<reader::CRenderWorker>(this)) {
    // Qt does not clear the widget before painting, so the paint code must cover every pixel
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    // Parented to the view, so Qt deletes it; being single-shot, each timeout schedules renders
    // once.
    m_flipEnd = new QTimer(this);
    m_flipEnd->setSingleShot(true);
    connect(m_flipEnd, &QTimer::timeout, this, &CPdfCtrl::ScheduleRenders);
    connect(m_search.get(), &reader::CTextSearch::Found, this, &CPdfCtrl::OnSearchFound);
    connect(m_search.get(), &reader::CTextSearch::NotFound, this, [this] {
        update();
        emit SearchFinished(false);
    });
}

CPdfCtrl::~CPdfCtrl() {
    m_search.reset();
    m_helper.reset();  // ends the helper and joins the thread that posts its answers
    m_worker->Dispose(std::move(m_doc));
    m_worker.reset();  // joined before anything it might post to goes away
}

// The low byte is red: 0x00336699 gives red 0x99, green 0x66 and blue 0x33.
QColor CPdfCtrl::FromColorRef(std::uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

int CPdfCtrl::OpenDocument(const std::string& path, int startPage) {
    CloseDocument();
    m_path = path;
    m_startPage = startPage;
    // PDFium parses the file on the render worker: a big book never holds up the window.
    m_loading = true;
    // Each request gets a new id, so after opening A (id 1) and then B (id 2), A's late answer
    // carries id 1 and is disposed in OnLoadDone.
    m_worker->Load(path, ++m_loadId);
    return qv::Result::Ok;
}

void CPdfCtrl::OnLoadDone(reader::CLoadDoneEvent* done) {
    // m_loading is false after CloseDocument, so a load that was cancelled but still answered is
    // dropped here too.
    if (!m_loading || done->loadId != m_loadId) {
        m_worker->Dispose(std::move(done->doc));  // opened too late: another file was asked for
        return;
    }
    m_loading = false;
    // A null document means the file could not be opened; the view stays empty and reports 0
    // pages.
    if (!done->doc) {
        DropOpeningPicture();
        update();
        emit DocumentOpened(0);
        return;
    }
    m_doc = std::move(done->doc);
    m_pageCount = done->pageCount;
    QSizeF first = done->firstPage;
    // A first page with no usable size is laid out as A4.
    if (first.width() <= 0 || first.height() <= 0) first = kA4Points;
    // Only the first page is measured: asking PDFium for every page's size costs
    // about 0.1 ms a page, which a 5,000-page book would feel at every open.
    m_pagePoints.assign(m_pageCount, first);
    // startPage 0 or below opens at the first page; 9999 in a 300-page book opens at index 299.
    m_current = std::clamp(m_startPage, 1, m_pageCount) - 1;
    m_scrollX = m_scrollY = 0;
    // As in Relayout, a new epoch marks anything queued before as out of date.
    ++m_epoch;
    m_search->SetDocument(m_doc, m_pageCount);
    // The layout must exist before ShowRow and RowOfCurrent, which read its rows.
    Relayout();
    ShowRow(RowOfCurrent());
    // The first spread goes to the worker now, before those told of the opening do their part.
    IssueRenders();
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
    m_previews.Clear();
    ++m_epoch;
    // Answers tagged with the old id, such as selections and helper replies, are ignored from now
    // on.
    ++m_docId;
    m_lastTurn.invalidate();
    m_flipping = false;
    m_thumbFirst = 0;
    // first 0 and last -1 is an empty thumbnail range.
    m_thumbLast = -1;
    m_previews.SetPinned(0, -1);
    m_outline.clear();
    m_outlineAsked = m_outlineKnown = m_outlineUnread = false;
    m_openingPicture = QImage();
    if (m_helperState == HelperState::kOpening || m_helperState == HelperState::kReady) {
        m_helper->Open(0, std::string());  // lets go of the book; its answer names no document of ours
    }
    // With the helper switched off, the state is kFailed, so the worker does its work for the next
    // document.
    m_helperState = m_helperEnabled ? HelperState::kIdle : HelperState::kFailed;
    m_helperWanted.clear();
    m_helperOutstanding = 0;
    m_path.clear();
    m_selection = reader::TextSelection();
    m_pressed = m_selecting = false;
    m_scrollX = m_scrollY = 0;
    // An empty page list gives a layout with nothing to scroll or draw.
    m_layout.Build(reader::LayoutParams{}, m_pagePoints);
    update();
}

int CPdfCtrl::GetCurrentPage() const { return m_doc ? m_current + 1 : 0; }

int CPdfCtrl::GetPageCount() const { return m_pageCount; }

// Moves by a whole row: in the two-page layout, from the cover (row 0) it goes to the first page
// of row 1. On the last row nothing happens; 0 is always returned.
int CPdfCtrl::NextPage() {
    if (!m_doc) return 0;
    const int row = RowOfCurrent();
    if (row + 1 < m_layout.RowCount()) {
        NoteTurn(1);
        m_current = m_layout.FirstPageOfRow(row + 1);
        ShowRow(row + 1);
    }
    return 0;
}

int CPdfCtrl::PreviousPage() {
    if (!m_doc) return 0;
    const int row = RowOfCurrent();
    if (row > 0) {
        NoteTurn(-1);
        m_current = m_layout.FirstPageOfRow(row - 1);
        ShowRow(row - 1);
    }
    return 0;
}

int CPdfCtrl::GoToPage(int page) {
    if (!m_doc) return 0;
    const int from = m_current;
    m_current = std::clamp(page, 1, m_pageCount) - 1;
    // A turn is noted only when the page really changes: from index 4 to page 3 (index 2) gives
    // direction -1.
    if (m_current != from) NoteTurn(m_current > from ? 1 : -1);
    ShowRow(RowOfCurrent());
    return 0;
}

void CPdfCtrl::NoteTurn(int direction) {
    DropOpeningPicture();  // the picture is of where the book was opened
    m_direction = direction;
    // A turn soon after the one before is flipping (see IssueRenders).
    m_flipping = m_lastTurn.isValid() && m_lastTurn.elapsed() < reader::kFlipWindowMs;
    m_lastTurn.start();
}

void CPdfCtrl::FirstPage() { GoToPage(1); }

void CPdfCtrl::LastPage() { GoToPage(m_pageCount); }

void CPdfCtrl::SetSinglePage(bool single) {
    // The early return keeps an unchanged setting from dropping the opening picture.
    if (single == m_single) return;
    if (m_doc) DropOpeningPicture();  // while the file is read, the layout kept is being put back
    m_single = single;
    Relayout();
    if (m_doc) ShowRow(RowOfCurrent());
}

void CPdfCtrl::SetContinuous(bool continuous) {
    if (continuous == m_continuous) return;
    if (m_doc) DropOpeningPicture();
    m_continuous = continuous;
    Relayout();
    if (m_doc) ShowRow(RowOfCurrent());
}

void CPdfCtrl::SetZoom(double zoom) {
    // Only the two fit values or a positive percentage pass; 0, negatives and NaN (for which
    // !(zoom > 0) is true) are ignored.
    if (zoom != kFitPage && zoom != kFitWidth && !(zoom > 0)) return;
    if (m_doc) DropOpeningPicture();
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

bool CPdfCtrl::FindInDocument(const char* text) {
    if (!m_doc) return false;
    // A null text continues the running search; any text restarts it from the current page.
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
    // The hit's own page size is preferred over the first-page estimate every page is laid out
    // with.
    const QSizeF points = hit.pagePoints.isEmpty() ? m_pagePoints[hit.page] : hit.pagePoints;
    const QTransform toView = PageTransform(page, points);
    QRectF box;
    // The box is the union of every hit polygon mapped to view pixels, then clipped to the widget.
    for (const QPolygonF& poly : hit.bounds) box = box.united(toView.map(poly).boundingRect());
    return box.toAlignedRect().intersected(rect());
}

void CPdfCtrl::ScrollStep(bool towardsStart) {
    if (!m_doc) return;
    DropOpeningPicture();
    SetScroll(m_scrollX, m_scrollY + (towardsStart ? -1 : 1) * ScrollStepPixels());
    if (m_continuous) TrackCurrentFromScroll();
}

int CPdfCtrl::ScrollStepPixels() const { return kScrollStep; }

// m_scale is pixels per PDF point, so scale 1.5 on a 96 dpi screen gives 1.5 × 72 / 96 × 100 =
// 112.5%.
double CPdfCtrl::EffectivePercent() const { return m_scale * 72.0 / logicalDpiX() * 100.0; }

// --- layout ---------------------------------------------------------------

double CPdfCtrl::ComputeScale() const {
    const QSizeF ref = m_pagePoints.empty() ? kA4Points : m_pagePoints.front();
    return ScaleFor(ref, size(), m_single, m_zoom, logicalDpiX());
}

double CPdfCtrl::ScaleFor(QSizeF ref, QSize view, bool single, double zoom, double dpiX) {
    const int perRow = single ? 1 : 2;
    // One gap is taken off only when two pages share a row; the max(1, …) keeps the divisors
    // positive in a tiny view.
    const double availW = std::max(1, view.width() - 2 * kMargin - (perRow - 1) * kGap);
    const double availH = std::max(1, view.height() - 2 * kMargin);
    double scale;
    // Example: a 1000×800 view with two A4 pages gives availW 976 and availH 784; fit width is 976
    // / 1190 ≈ 0.82, and fit page is min(0.82, 784 / 842 ≈ 0.93) = 0.82. A zoom of 100% at 96 dpi
    // gives 1.33.
    if (zoom == kFitWidth) {
        scale = availW / (perRow * ref.width());
    } else if (zoom == kFitPage) {
        scale = std::min(availW / (perRow * ref.width()), availH / ref.height());
    } else {
        scale = zoom / 100.0 * dpiX / 72.0;
    }
    return std::clamp(scale, 0.02, 10.0);
}

reader::LayoutParams CPdfCtrl::LayoutFor(bool single, double scale) {
    reader::LayoutParams params;
    params.perRow = single ? 1 : 2;
    params.firstColumn = single ? 1 : 2;  // the cover stands alone on the right
    params.scale = scale;
    params.gap = kGap;
    params.margin = kMargin;
    return params;
}

void CPdfCtrl::Relayout() {
    const double scale = ComputeScale();
    // The cache is cleared only when the scale really changes, for example on a resize under a fit
    // mode.
    if (scale != m_scale) {
        m_scale = scale;
        // Every image size changes with the scale: what is cached or queued is useless.
        // The previews keep their size and stand in until the pages arrive again.
        m_cache.Clear();
        ++m_epoch;
    }
    m_layout.Build(LayoutFor(m_single, m_scale), m_pagePoints);
    // Re-clamps the old scroll position to the new content size.
    SetScroll(m_scrollX, m_scrollY);
    ScheduleRenders();
    update();
}

// max guards the -1 that m_current holds while no page is current.
int CPdfCtrl::RowOfCurrent() const { return m_doc ? m_layout.RowOf(std::max(0, m_current)) : 0; }

void CPdfCtrl::ShowRow(int row) {
    // Continuous mode scrolls the row's top margin to the window top; flipping shows a single row,
    // so it starts unscrolled.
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
    return OriginOf(m_layout, size(), m_continuous, RowOfCurrent(), QPoint(m_scrollX, m_scrollY));
}

QPoint CPdfCtrl::OriginOf(const reader::CPageLayout& layout, QSize view, bool continuous, int row,
                          QPoint scroll) {
    if (layout.RowCount() == 0) return QPoint();
    const QSize content = layout.ContentSize();
    // Content narrower than the view is centred and ignores the horizontal scroll.
    const int x = content.width() < view.width() ? (view.width() - content.width()) / 2 : -scroll.x();
    if (continuous) {
        const int y = content.height() < view.height() ? (view.height() - content.height()) / 2 : -scroll.y();
        return QPoint(x, y);
    }
    const int rowSpan = layout.RowHeight(row) + 2 * kMargin;
    // Example: a 600-pixel row in an 800-pixel view spans 616 pixels with margins, so top is 92,
    // and the origin is shifted up by RowTop − 8 so that row sits there.
    const int top = rowSpan < view.height() ? (view.height() - rowSpan) / 2 : -scroll.y();
    return QPoint(x, top - (layout.RowTop(row) - kMargin));
}

int CPdfCtrl::TrackCurrentFromScroll() {
    if (!m_doc || !m_continuous) return m_current;
    int page;
    // The MaxScrollY() > 0 test keeps content shorter than the window from selecting the last
    // page; that case falls to the next branch and picks the first.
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
    // In flipping mode, pages of other rows are not on screen and get an empty rect.
    if (!m_continuous && m_layout.RowOf(i) != RowOfCurrent()) return QRect();
    return m_layout.PageRect(i).translated(ContentOrigin());
}

std::vector<int> CPdfCtrl::VisiblePages() const {
    std::vector<int> pages;
    if (!m_doc || m_layout.RowCount() == 0) return pages;
    int firstRow, lastRow;
    if (m_continuous) {
        const int originY = ContentOrigin().y();
        // Rows are found from the content coordinates at the window's top and bottom edges; their
        // pages are then kept only if they touch the widget.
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
