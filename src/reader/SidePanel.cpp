/*
 * Builds the side panel's two tabs and keeps them in step with the view. The contents tree is
 * filled from the view's outline once it is known, and an index of entry pages lets the entry of
 * the page being read be found. The thumbnail list reads a model that paints each page's icon from
 * the view's preview image. Scrolling, showing the panel or changing tabs works out which rows are
 * on screen and hands that page range to the view. The view's PreviewReady signal then tells the
 * model to repaint that one icon.
 */
#include "reader/SidePanel.h"

#include <algorithm>
#include <map>

#include <QAbstractListModel>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>

#include "reader/PdfCtrl.h"
#include "ui/DialogTemplate.h"
#include "ui/PlainToolTip.h"

namespace {
// Thumbnails beyond the visible ones that are rendered too, on each side.
constexpr int kThumbnailMargin = 4;
// Item data role carrying the 1-based page, set on both the tree's entries and the model's rows.
constexpr int kPageRole = Qt::UserRole + 1;
const QSize kThumbIcon(120, 160);
}  // namespace

// One row per page: its number and, once rendered, its picture (blank paper until then).
class CThumbnailModel : public QAbstractListModel {
public:
    explicit CThumbnailModel(CPdfCtrl* view, QObject* parent) : QAbstractListModel(parent), m_view(view) {}

    // Called when the page count may have changed; all rows and cached icons go, so every icon is
    // painted again on demand.
    void Reset() {
        beginResetModel();
        m_pages = m_view->GetPageCount();
        m_icons.clear();
        endResetModel();
    }
    void PageReady(int page) {
        if (page < 1 || page > m_pages) return;
        // Dropping the cached icon makes the next data() call paint it again from the new preview.
        m_icons.erase(page);
        const QModelIndex at = index(page - 1);
        emit dataChanged(at, at, {Qt::DecorationRole});
    }
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : m_pages; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= m_pages) return {};
        const int page = index.row() + 1;
        if (role == Qt::DisplayRole) return QString::number(page);
        if (role == kPageRole) return page;
        if (role == Qt::TextAlignmentRole) return Qt::AlignHCenter;
        if (role != Qt::DecorationRole) return {};
        if (auto it = m_icons.find(page); it != m_icons.end()) return it->second;
        QImage icon = MakeIcon(page);
        // Only those with a picture are kept: blank ones change once it lands.
        if (!m_view->Preview(page).isNull()) {
            // A simple cap: at 300 cached icons the whole cache is emptied rather than trimmed,
            // and icons are painted again as they are asked for.
            if (m_icons.size() >= kMaxIcons) m_icons.clear();
            m_icons.emplace(page, icon);
        }
        return icon;
    }

private:
    static constexpr std::size_t kMaxIcons = 300;

    QImage MakeIcon(int page) const {
        // The image is made at device pixels (120x160 times the ratio) but tagged with the ratio,
        // so it still lays out at 120x160.
        const qreal dpr = m_view->devicePixelRatioF();
        QImage picture(kThumbIcon * dpr, QImage::Format_RGB32);
        picture.setDevicePixelRatio(dpr);
        picture.fill(QColor(0xE8, 0xE8, 0xE8));
        QPainter p(&picture);
        const QImage preview = m_view->Preview(page);
        // Without a preview a fixed portrait shape stands in for the page. Example: a 600x800
        // preview fills the icon exactly, while an 800x600 one scales to 120x90 and is centred 35
        // pixels from the top.
        QSizeF shape = preview.isNull() ? QSizeF(0.707, 1.0) : QSizeF(preview.size());
        const QSizeF fitted = shape.scaled(QSizeF(kThumbIcon), Qt::KeepAspectRatio);
        const QRectF slot(
            QPointF((kThumbIcon.width() - fitted.width()) / 2, (kThumbIcon.height() - fitted.height()) / 2),
            fitted);
        if (preview.isNull()) {
            p.fillRect(slot, Qt::white);
        } else {
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(slot, preview);
        }
        p.setPen(QColor(0, 0, 0, 90));
        p.drawRect(slot.adjusted(0, 0, -1, -1));
        return picture;
    }

    CPdfCtrl* m_view;
    int m_pages = 0;
    mutable std::map<int, QImage> m_icons;  // painted icons of pages with a picture
};

// Reset at the end also calls Refresh, so a panel built while visible asks for its outline and
// thumbnails at once.
CReaderSidePanel::CReaderSidePanel(CPdfCtrl* view, QWidget* parent) : QTabWidget(parent), m_view(view) {
    SetControlId(this, kPanelId);
    m_contentsStack = new QStackedWidget(this);
    m_tree = new QTreeWidget(m_contentsStack);
    SetControlId(m_tree, kContentsId);
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->header()->setStretchLastSection(true);
    m_noContents = new QLabel(QString::fromUtf8("本书没有目录"), m_contentsStack);
    m_noContents->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_noContents->setContentsMargins(0, 20, 0, 0);
    m_contentsStack->addWidget(m_tree);
    m_contentsStack->addWidget(m_noContents);
    addTab(m_contentsStack, QString::fromUtf8("目录"));

    m_thumbs = new QListView(this);
    SetControlId(m_thumbs, kThumbnailsId);
    m_model = new CThumbnailModel(view, this);
    m_thumbs->setModel(m_model);
    m_thumbs->setViewMode(QListView::IconMode);
    m_thumbs->setFlow(QListView::LeftToRight);
    m_thumbs->setWrapping(true);
    m_thumbs->setResizeMode(QListView::Adjust);
    m_thumbs->setMovement(QListView::Static);
    m_thumbs->setUniformItemSizes(true);
    m_thumbs->setIconSize(kThumbIcon);
    m_thumbs->setSpacing(6);
    m_thumbs->setSelectionMode(QAbstractItemView::SingleSelection);
    addTab(m_thumbs, QString::fromUtf8("缩略图"));

    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        if (item) emit PageChosen(item->data(0, kPageRole).toInt());
    });
    connect(m_thumbs, &QListView::clicked, this,
            [this](const QModelIndex& index) { emit PageChosen(index.data(kPageRole).toInt()); });
    // The outline and previews arrive from the view later. Changing tabs goes through Refresh so
    // the thumbnail range follows the tab now shown.
    connect(view, &CPdfCtrl::OutlineReady, this, &CReaderSidePanel::OnOutlineReady);
    connect(view, &CPdfCtrl::PreviewReady, this, [this](int page) { m_model->PageReady(page); });
    connect(m_thumbs->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &CReaderSidePanel::AskForVisibleThumbnails);
    connect(this, &QTabWidget::currentChanged, this, &CReaderSidePanel::Refresh);
    Reset();
}

void CReaderSidePanel::Reset() {
    m_tree->clear();
    m_entriesByPage.clear();
    m_outlineShown = false;
    m_contentsStack->setCurrentWidget(m_tree);
    m_noContents->hide();
    m_model->Reset();
    m_currentPage = 0;
    Refresh();
}

void CReaderSidePanel::showEvent(QShowEvent* event) {
    QTabWidget::showEvent(event);
    Refresh();
}

void CReaderSidePanel::Refresh() {
    if (!isVisible()) {
        // The range 1..0 holds no page, so a hidden panel leaves no thumbnails on the view's list.
        m_view->SetThumbnailRange(1, 0);
        return;
    }
    // The view may have opened another document since the model last counted, so the rows are
    // rebuilt when the counts differ.
    if (m_model->rowCount(QModelIndex()) != m_view->GetPageCount()) m_model->Reset();
    if (m_view->OutlineKnown()) {
        if (!m_outlineShown) OnOutlineReady();
    } else {
        m_view->RequestOutline();
    }
    // Laid out after the event loop turns: then the list knows what it shows.
    QTimer::singleShot(0, this, &CReaderSidePanel::AskForVisibleThumbnails);
}

void CReaderSidePanel::AskForVisibleThumbnails() {
    // Only the thumbnail tab asks for pictures; the contents tab, like a hidden panel, passes the
    // empty range.
    if (!isVisible() || currentWidget() != m_thumbs || m_model->rowCount(QModelIndex()) == 0) {
        m_view->SetThumbnailRange(1, 0);
        return;
    }
    const QRect area = m_thumbs->viewport()->rect();
    int first = -1, last = -1;
    // The icons run in rows; sample the viewport's corners and middle for the rows shown.
    for (int y = area.top(); y <= area.bottom(); y += 20) {
        for (int x = area.left() + 2; x <= area.right(); x += 40) {
            const QModelIndex at = m_thumbs->indexAt(QPoint(x, y));
            if (!at.isValid()) continue;
            first = first < 0 ? at.row() : std::min(first, at.row());
            last = std::max(last, at.row());
        }
    }
    if (first < 0) {
        m_view->SetThumbnailRange(1, 0);
        return;
    }
    // Rows are 0-based and pages 1-based. Example: rows 10..17 visible give pages 11..18, widened
    // by the margin to 7..22.
    m_view->SetThumbnailRange(first + 1 - kThumbnailMargin, last + 1 + kThumbnailMargin);
}

void CReaderSidePanel::OnOutlineReady() {
    // Runs once per document: m_outlineShown is cleared only by Reset.
    if (m_outlineShown || !m_view->OutlineKnown()) return;
    m_outlineShown = true;
    m_tree->clear();
    m_entriesByPage.clear();
    const auto& outline = m_view->Outline();
    std::vector<QTreeWidgetItem*> parents;  // the last item of each level
    for (const reader::OutlineEntry& entry : outline) {
        // An entry may claim a level deeper than any open parent. It is clamped to one below the
        // last item: levels 0 then 2 make the second a child of the first. The resize then drops
        // the parents of deeper levels.
        const int level = std::min<int>(entry.level, static_cast<int>(parents.size()));
        parents.resize(level);
        auto* item = parents.empty() ? new QTreeWidgetItem(m_tree) : new QTreeWidgetItem(parents.back());
        item->setText(0, entry.title);
        item->setToolTip(0, PlainToolTip(entry.title));
        // Outline pages are 0-based; the tree stores 1-based pages like the thumbnails and
        // PageChosen.
        item->setData(0, kPageRole, entry.page + 1);
        parents.push_back(item);
        m_entriesByPage.emplace_back(entry.page + 1, item);
    }
    m_noContents->setText(QString::fromUtf8(m_view->OutlineUnread() ? "本书的目录无法读取" : "本书没有目录"));
    m_contentsStack->setCurrentWidget(outline.empty() ? static_cast<QWidget*>(m_noContents) : m_tree);
    m_noContents->setVisible(outline.empty());
    // Large outlines stay collapsed.
    if (outline.size() <= 200) m_tree->expandAll();
    // Only the contents learn the page: the thumbnails, which may be scrolled elsewhere
    // meanwhile, stay where the reader left them.
    HighlightCurrentEntry();
}

QTreeWidgetItem* CReaderSidePanel::CurrentEntry() const {
    // The last entry, in reading order, that starts at or before the current page.
    QTreeWidgetItem* best = nullptr;
    int bestPage = 0;
    for (const auto& [page, item] : m_entriesByPage) {
        // Using >= lets a later entry on the same page win, so of several entries starting on one
        // page the last in the outline is chosen. With no entry at or before the page, null is
        // returned.
        if (page <= m_currentPage && page >= bestPage) {
            best = item;
            bestPage = page;
        }
    }
    return best;
}

void CReaderSidePanel::HighlightCurrentEntry() {
    if (QTreeWidgetItem* entry = CurrentEntry()) {
        // Signals are blocked so the tree reports no selection change for a move the user did not
        // make.
        const QSignalBlocker quiet(m_tree);
        m_tree->setCurrentItem(entry);
        m_tree->scrollToItem(entry);
    } else {
        m_tree->clearSelection();
    }
}

void CReaderSidePanel::SetCurrentPage(int page) {
    if (page == m_currentPage) return;
    m_currentPage = page;
    HighlightCurrentEntry();
    // The thumbnail only moves when the page has a row; scrolling is skipped while hidden, because
    // the list has no layout to scroll to.
    if (page >= 1 && page <= m_model->rowCount(QModelIndex())) {
        const QModelIndex at = m_model->index(page - 1);
        const QSignalBlocker quiet(m_thumbs);
        m_thumbs->setCurrentIndex(at);
        if (isVisible()) m_thumbs->scrollTo(at);
    }
}
