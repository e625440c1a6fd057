#pragma once

#include <vector>

#include <QTabWidget>

class CPdfCtrl;
class QLabel;
class QListView;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class CThumbnailModel;

// The reader's side panel: the book's contents (its outline, as a tree) and thumbnails
// of its pages, in two tabs. A click on either goes to that page; the contents entry of
// the page being read is highlighted. The outline is read (by the view's PDF helper) and
// the thumbnails rendered only while the panel is shown, after what the view needs.
class CReaderSidePanel : public QTabWidget {
    Q_OBJECT
public:
    // Ids of the panel and its two lists, for tests that drive them.
    static constexpr int kPanelId = 1150;
    static constexpr int kContentsId = 1151;
    static constexpr int kThumbnailsId = 1152;
    static constexpr int kWidth = 210;

    CReaderSidePanel(CPdfCtrl* view, QWidget* parent);

    // A new document is open (or none): the tabs start over.
    void Reset();
    // The page being read changed: its entry is highlighted.
    void SetCurrentPage(int page);

    QTreeWidget* Contents() const { return m_tree; }
    QListView* Thumbnails() const { return m_thumbs; }
    // "本书没有目录" while the book has no outline, "本书的目录无法读取" while it could not
    // be read; hidden otherwise.
    QLabel* NoContentsLabel() const { return m_noContents; }
    // The entry highlighted for the current page; null when there is none.
    QTreeWidgetItem* CurrentEntry() const;
    void HighlightCurrentEntry();

signals:
    void PageChosen(int page);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnOutlineReady();
    void AskForVisibleThumbnails();
    void Refresh();

    CPdfCtrl* m_view;
    QStackedWidget* m_contentsStack = nullptr;
    QTreeWidget* m_tree = nullptr;
    QLabel* m_noContents = nullptr;
    QListView* m_thumbs = nullptr;
    CThumbnailModel* m_model = nullptr;
    std::vector<std::pair<int, QTreeWidgetItem*>> m_entriesByPage;  // in outline order
    int m_currentPage = 0;
    bool m_outlineShown = false;
};
