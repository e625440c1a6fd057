#pragma once

#include <functional>
#include <memory>
#include <string>

#include "library/DownloadTasks.h"
#include "library/Library.h"
#include "library_ui/FolderOpener.h"
#include "ui/KXDialog.h"

class CBookshelfView;
class CKXHtmlView;
class CKXSplitterWndImage;
class CKXTreeCtrlEx;
class CProgressListCtrl;
class CReadWindowDlg;
class CTaskDetails;
class CTaskEngine;
class CTaskListView;
class CDownloadService;
class QTreeWidgetItem;

// The download manager page (dialog 107): a tree of views and shelf categories on the
// left; on the right the task list over its detail panes, or the book list of one
// category; six command buttons and the site search along the top. It shows the library
// it is handed (start-up has opened it), drives the task engine it is handed and owns the
// task list's view, the detail panes and the bookshelf view.
class CDownloadMngrDlg : public CKXDialog, public IDownloadTasks {
    Q_OBJECT
public:
    // The page drives `engine` (start-up's); without one it keeps an engine of its own.
    CDownloadMngrDlg(CLibrary& library, CTaskEngine& engine, QWidget* parent = nullptr);
    explicit CDownloadMngrDlg(CLibrary& library, QWidget* parent = nullptr);
    ~CDownloadMngrDlg() override;

    // IDownloadTasks
    void SelectDownloadingNode() override;
    int StartTask(const std::string& id, const std::string& torrentPath, const std::string& author,
                  const std::string& bookName, const std::string& type, int isNew,
                  const std::string& bookID) override;
    void ReleaseAllDownloaders() override;

    CTaskEngine& Engine() const { return *m_engine; }
    CTaskListView& TaskView() const { return *m_taskView; }
    CBookshelfView& Shelf() const { return *m_shelf; }
    CTaskDetails& Details() const { return *m_details; }
    CProgressListCtrl* TaskList() const;
    CProgressListCtrl* BookList() const;
    CKXTreeCtrlEx* Tree() const;
    CKXHtmlView* AdView() const { return m_ad; }
    QTreeWidgetItem* DownloadingNode() const { return m_downloadingNode; }
    // The tree node of a shelf category ("我的书架", the ten, "回收站"), or null.
    QTreeWidgetItem* CategoryNode(const std::string& name) const;
    // Empty unless a shelf node is selected.
    const std::string& CurrentCategory() const { return m_currentCategory; }
    int CurrentTab() const { return m_currentTab; }
    // What the last open-folder command asked for.
    const FolderRequest& LastFolderRequest() const { return m_lastFolder; }
    // One poll timer step, as timer 1 runs it.
    void PollTick();

    // The reader a book opens in (asked each time: its page may come later) and what shows
    // its page; start-up hands both in. A test may give a reader of its own instead.
    void SetReaderPage(std::function<CReadWindowDlg*()> reader, std::function<void()> show) {
        m_findReader = std::move(reader);
        m_showReader = std::move(show);
    }
    void SetReader(CReadWindowDlg* reader) { m_reader = reader; }

signals:
    // The open-folder command has gone out ("dbus" or "open").
    void folderShown(const QString& how, const QString& path);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    bool OnMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam, std::intptr_t& result) override;
    void OnTimer(int id) override;
    void OnSize(int width, int height) override;

private:
    void SetupSkins();
    void SetupResizing();
    void SetupSearchBox();
    void SetupTree();
    void SetupPanes();
    void PrepareLibrarySave();
    void SwitchView(QTreeWidgetItem* node);
    void SelectTab(int tab);
    void OpenFolder();
    void OpenBookPage(bool comment);
    void OpenBookInformation();
    // The first selected book's site number; empty when none is selected.
    std::string SelectedBookID() const;
    void Search();
    void MoveSplitter(QWidget* splitter, int pos);
    void UpdateSplitterRanges();
    QRect InfoPaneRect() const;
    CReadWindowDlg* Reader();
    void ShowReaderPage();

    CLibrary& m_library;
    std::unique_ptr<CDownloadService> m_ownService;  // only without start-up's engine
    CTaskEngine* m_engine;
    std::unique_ptr<CTaskListView> m_taskView;
    std::unique_ptr<CTaskDetails> m_details;
    std::unique_ptr<CBookshelfView> m_shelf;
    CKXSplitterWndImage* m_splitter = nullptr;
    CKXSplitterWndImage* m_splitterY = nullptr;
    CKXHtmlView* m_ad = nullptr;
    QTreeWidgetItem* m_downloadingNode = nullptr;
    std::string m_currentCategory;
    int m_currentTab = 0;
    FolderRequest m_lastFolder;
    CReadWindowDlg* m_reader = nullptr;
    std::function<CReadWindowDlg*()> m_findReader;
    std::function<void()> m_showReader;
};
