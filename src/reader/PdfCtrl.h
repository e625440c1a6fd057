#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSizeF>
#include <QTransform>
#include <QWidget>

#include "reader/DocQueries.h"
#include "reader/PageCache.h"
#include "reader/PageLayout.h"

class QPdfDocument;

namespace reader {
class CHelperEvent;
class CPdfHelperClient;
class CRenderWorker;
class CRenderDoneEvent;
class CLoadDoneEvent;
class CTextSearch;
struct SearchHit;
}  // namespace reader

// The document view of the reader: our own widget over QPdfDocument.
//
// Layouts: single page, or two pages side by side as in a printed book, the first
// page alone on the right as the cover, then 2|3, 4|5 and so on. Flipping (one row of
// pages on screen) or continuous (all rows stacked, scrolled). Zoom: fit page, fit
// width, or a percentage of the page's real size on this screen. Fit modes size
// every page by the first page, so a book keeps one scale from cover to end.
//
// Pages are rendered off the UI thread by one worker, most visible page first, into
// a cache of CPageCache::kDefaultBudget bytes that is cleared when the zoom changes;
// the next row is rendered ahead. Beside it a second cache holds small pictures of
// pages (kPreviewHeight pixels high, whatever the zoom): they are the thumbnails, and
// the preview a page shows, scaled up, until its own image arrives. They are made from
// every rendered page and rendered far ahead in the direction of reading while the
// reader reads, so that flipping, which outruns PDFium, shows something of each new
// spread at once; they are queued on the worker behind the pages it needs. Thumbnails on
// screen are rendered by the PDF helper process, so a page render here never waits
// behind one, and are never evicted while shown. A page with neither shows blank paper,
// as does a page that fails to render.
//
// Text can be selected by dragging over a page (the selection is asked of PDFium on
// the render worker) and copied.
//
// Page numbers in this interface are 1-based as the reader shows them. Colours are
// 0x00BBGGRR values (red in the low byte).
class CPdfCtrl : public QWidget {
    Q_OBJECT
public:
    static constexpr std::uint32_t kDefaultBackground = 0x00808080;  // grey around the pages
    static constexpr std::uint32_t kDefaultPaper = 0x00FFFFFF;
    static constexpr double kFitPage = -1;
    static constexpr double kFitWidth = -2;

    // Preview height in device pixels (a stand-in and a thumbnail need no more at any
    // screen resolution), and what the previews may hold: about 190 A4 pages. The
    // thumbnails on screen (a list's worth and a few around it) stay even beyond it.
    static constexpr int kPreviewHeight = 300;
    static constexpr std::size_t kPreviewBudget = std::size_t{48} << 20;

    explicit CPdfCtrl(QWidget* parent = nullptr);
    ~CPdfCtrl() override;

    // Opens a file at `startPage` (clamped; 1 = the first page). The file is read on the
    // render worker, so this returns at once (0) with the view empty; DocumentOpened
    // tells the page count once it is known, 0 for a file that cannot be opened (the
    // view stays empty). Until then the view acts as if no document were open.
    int OpenDocument(const std::string& path, int startPage = 1);
    bool IsLoading() const { return m_loading; }
    int NextPage();
    int PreviousPage();
    // Numbers outside 1..count are clamped.
    int GoToPage(int page);
    void SetSinglePage(bool single);
    // 1-based; 0 when no document is open.
    int GetCurrentPage() const;
    int GetPageCount() const;
    void FirstPage();
    void LastPage();
    void CloseDocument();
    bool SetBackgroundColor(std::uint32_t colorRef);
    bool RestoreDefaultColors();
    // The paper takes the colour by a multiply blend, so black text and pictures stay readable.
    void SetPageColor(std::uint32_t colorRef);
    // A text starts a new search from the current page and shows and highlights its
    // first hit; nullptr continues to the next hit, wrapping at the end.
    bool FindInDocument(const char* text);
    // kFitPage, kFitWidth or a percentage.
    void SetZoom(double zoom);
    void SetContinuous(bool continuous);
    // One step of scrolling towards the start (true) or the end; in continuous mode
    // the current page follows the scroll position.
    void ScrollStep(bool towardsStart);

    // State the reader and tests look at.
    bool IsSinglePage() const { return m_single; }
    bool IsContinuous() const { return m_continuous; }
    double Zoom() const { return m_zoom; }
    double Scale() const { return m_scale; }
    QColor BackgroundColor() const { return m_background; }
    QColor PageColor() const { return m_paper; }
    bool SearchBusy() const;
    // The hit shown (1-based page, character index); page 0 when there is none.
    int HitPage() const;
    int HitIndex() const;
    // Where the shown hit is on screen; empty when there is none or it is off screen.
    QRect HitRectInView() const;
    // Where a page is on screen, in widget pixels; empty when it is not laid out.
    QRect PageRectInView(int page) const;
    // Pages (1-based) on screen right now.
    std::vector<int> VisiblePages() const;
    bool IsPageRendered(int page) const;
    // Renders asked for and not yet here: pages, and previews whoever renders them.
    int PendingRenders() const;
    std::size_t CacheBytes() const { return m_cache.Bytes(); }
    int CachedPages() const { return m_cache.Count(); }
    void SetCacheBudget(std::size_t bytes);
    int ScrollY() const { return m_scrollY; }
    int ScrollStepPixels() const;
    // The zoom as a percentage of the page's real size, whatever the zoom mode.
    double EffectivePercent() const;

    // Previews (thumbnails): the small picture of `page` (1-based), null when it is not
    // rendered yet. The pages whose thumbnails are on screen elsewhere are rendered after
    // what the view itself needs.
    QImage Preview(int page) const;
    void SetThumbnailRange(int first, int last);
    // Off: no previews are rendered or shown (the view as it was before them).
    void SetPreviewsEnabled(bool enabled);
    int CachedPreviews() const { return m_previews.Count(); }
    std::size_t PreviewBytes() const { return m_previews.Bytes(); }
    // Device pixels of the image that `page` shows now; empty when it shows none.
    QSize ShownImageSize(int page) const;

    // Slow work that is not the pages on screen (the outline, thumbnails) is
    // done by the PDF helper process, so the worker's renders never wait behind it; when
    // the helper cannot be started, cannot open the book or dies, the view renders the
    // thumbnails on its worker as well. The outline only ever the helper reads: a crafted
    // one can make that read never end or crash, which only a process of its own may do;
    // without the helper it stays unread. Off: no helper.
    void SetHelperEnabled(bool enabled);
    // The helper holds this document and works for the view.
    bool HelperReady() const { return m_helperState == HelperState::kReady; }
    // Its process id while it runs (0 when none), for tests that end it.
    int HelperPid() const;

    // A picture of the spread the book was left at (SpreadPicture when it was closed): set
    // right after OpenDocument, it fills the view at once, while PDFium reads the file, and
    // until the pages it shows are drawn or the reader moves on.
    void SetOpeningPicture(QImage picture);
    bool ShowsOpeningPicture() const { return !m_openingPicture.isNull(); }
    // The view as it is now, in device pixels; null unless every page on screen shows its
    // own image.
    QImage SpreadPicture();
    // The first spread of a book as the view shows it in its first layout (two pages, the
    // cover alone on the right, fit page) in a view of `view` pixels on a screen of `ratio`:
    // where the first page goes and the size it is rendered at, then SpreadPicture's
    // picture of it made from that render, so a book can have one before it is first opened.
    struct FirstSpread {
        QRect pageRect;
        QSize renderSize;
    };
    static FirstSpread FirstSpreadOf(QSize view, qreal ratio, QSizeF firstPage, int pageCount);
    static QImage FirstSpreadPicture(QSize view, qreal ratio, const FirstSpread& spread, const QImage& page);

    // The outline, read once asked for; OutlineReady tells when it is known. It is known
    // unread (and empty) when the helper could not read it: what ended the helper is not
    // tried again here.
    void RequestOutline();
    bool OutlineKnown() const { return m_outlineKnown; }
    bool OutlineUnread() const { return m_outlineUnread; }
    const std::vector<reader::OutlineEntry>& Outline() const { return m_outline; }

    // Selection.
    bool HasSelection() const { return m_selection.page >= 0; }
    const reader::TextSelection& Selection() const { return m_selection; }
    // True from the moment a press on a page became a drag until the button is released.
    bool IsSelectingText() const { return m_selecting; }
    // Asks for the text between two points (points from the top left) of `page`
    // (1-based), as a drag from `from` to `to` would.
    void SelectText(int page, QPointF from, QPointF to);
    void ClearSelection();
    // True when a view point lies on the selected text.
    bool IsOnSelection(QPoint viewPos) const;
    // Puts the selected text on the clipboard; false when nothing is selected.
    bool CopySelection();
    // Where a view point lies on a page: the page (1-based, 0 for none) and the point in
    // PDF points from the page's top left.
    int PageAt(QPoint viewPos, QPointF* pagePoint = nullptr) const;

signals:
    // The file asked for with OpenDocument is open with this many pages (0: it could not be).
    void DocumentOpened(int pageCount);
    // A rendered page (1-based) was painted for the first time at this zoom.
    void PageShown(int page);
    // The current page changed by anything other than a direct call (search, drag).
    void CurrentPageChanged(int page);
    void SearchFinished(bool found);
    // A page (1-based) was painted from its own image (`full`) or from its preview.
    void PageDrawn(int page, bool full);
    void PreviewReady(int page);
    // The opening picture was painted for the first time.
    void OpeningPictureShown();
    void OutlineReady();
    void SelectionChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void Relayout();
    double ComputeScale() const;
    // The geometry of the view in pure functions, shared with FirstSpreadOf.
    static double ScaleFor(QSizeF ref, QSize view, bool single, double zoom, double dpiX);
    static reader::LayoutParams LayoutFor(bool single, double scale);
    static QPoint OriginOf(const reader::CPageLayout& layout, QSize view, bool continuous, int row,
                           QPoint scroll);
    static QSize RenderSizeOf(QSize pagePixels, qreal ratio);
    static void DrawPageFrame(QPainter& p, const QRect& pageRect);
    int RowOfCurrent() const;
    void ShowRow(int row);
    void SetScroll(int x, int y);
    int MaxScrollY() const;
    int MaxScrollX() const;
    QPoint ContentOrigin() const;
    int TrackCurrentFromScroll();
    QSize RenderSize(int page) const;
    void ScheduleRenders();
    void IssueRenders();
    QSize PreviewSize(int page) const;
    // Rows ahead of the visible ones in the direction of reading (k = 1 is the next).
    int RowAhead(int k) const;
    void NoteTurn(int direction);
    void OnRenderDone(reader::CRenderDoneEvent* done);
    void OnLoadDone(reader::CLoadDoneEvent* done);
    void OnSelectionDone(reader::CSelectionEvent* done);
    bool AllVisibleRendered() const;
    void StartHelper();
    void OnHelperEvent(const reader::CHelperEvent& event);
    void HelperFailed();
    void OutlineNotRead();
    void DrawSelection(QPainter& p, const QRect& pageRect, int page) const;
    void PaintOpeningPicture(QPainter& p);
    void DropOpeningPicture();
    void OnSearchFound();
    void ResetView();
    static QColor FromColorRef(std::uint32_t colorRef);
    static QTransform PageTransform(const QRect& slot, const QSizeF& points);

    std::shared_ptr<QPdfDocument> m_doc;
    std::string m_path;
    bool m_loading = false;
    std::uint64_t m_loadId = 0;
    std::uint64_t m_docId = 0;  // a new one for every document opened or closed
    int m_startPage = 1;
    int m_pageCount = 0;
    int m_current = -1;  // 0-based
    std::vector<QSizeF> m_pagePoints;
    reader::CPageLayout m_layout;

    bool m_single = true;
    bool m_continuous = false;
    double m_zoom = kFitPage;
    double m_scale = 1.0;
    int m_scrollX = 0;
    int m_scrollY = 0;

    QColor m_background;
    QColor m_paper;

    reader::CPageCache m_cache;
    std::uint64_t m_epoch = 1;
    bool m_rendersScheduled = false;
    reader::CPageCache m_previews{kPreviewBudget};
    bool m_previewsEnabled = true;
    int m_direction = 1;  // of the last turn: 1 forward, -1 back
    QElapsedTimer m_lastTurn;
    bool m_flipping = false;
    class QTimer* m_flipEnd = nullptr;
    int m_thumbFirst = 0, m_thumbLast = -1;  // 0-based

    QImage m_openingPicture;
    bool m_openingPictureShown = false;

    std::vector<reader::OutlineEntry> m_outline;
    bool m_outlineAsked = false;
    bool m_outlineKnown = false;
    bool m_outlineUnread = false;

    reader::TextSelection m_selection;
    std::uint64_t m_selectionSeq = 0;
    bool m_pressed = false;
    bool m_selecting = false;
    int m_pressPage = 0;  // 1-based; 0 when the press was not on a page
    QPoint m_pressPos;
    QPointF m_pressPoint;  // on m_pressPage, in points

    bool m_dragging = false;
    QPoint m_dragLast;

    // kIdle until the first spread is on screen (the helper's own opening then takes
    // nothing from it), kFailed when the worker does the helper's work for this document.
    enum class HelperState { kIdle, kOpening, kReady, kFailed };
    HelperState m_helperState = HelperState::kIdle;
    bool m_helperEnabled = true;
    std::uint64_t m_helperGeneration = 0;
    std::vector<char> m_helperWanted;  // by page: a preview asked of the helper, not yet here
    int m_helperOutstanding = 0;

    std::unique_ptr<reader::CTextSearch> m_search;
    std::unique_ptr<reader::CPdfHelperClient> m_helper;
    std::unique_ptr<reader::CRenderWorker> m_worker;  // last: joined first
};
