/*
 * The download manager window. A tree chooses between the download view (the task list with detail
 * tabs and panes) and one shelf category (the book list), and an html view shares the pane area.
 * OnInitDialog builds the splitters, skins, lists and panes, then creates the task view, the
 * details and a CBookshelfView over the engine. It restores tasks and waits until after the first
 * paint to open them and seed the shelf. Commands from buttons and menus are routed by id to the
 * task view, the shelf view, or the browser and folder helpers. A poll timer drives the engine's
 * Tick and the details, and splitter messages move the controls. The engine is either supplied by
 * the caller or owned through m_ownService.
 */
#include "library_ui/DownloadMngrDlg.h"

#include <QFont>
#include <QTimer>
#include <QTreeWidgetItem>

#include "downloads/TaskEngine.h"
#include "library/LibraryPaths.h"
#include "library_ui/BookshelfView.h"
#include "library_ui/DownloadMngrIds.h"
#include "library_ui/DownloadService.h"
#include "library_ui/ListSetup.h"
#include "library_ui/TaskDetails.h"
#include "library_ui/TaskListView.h"
#include "net/SiteLinks.h"
#include "reader/ReadWindowDlg.h"
#include "settings/Settings.h"
#include "ui/DialogTemplate.h"
#include "ui/FirstPaint.h"
#include "ui/KXButtonImage.h"
#include "ui/KXEdit.h"
#include "ui/KXSplitter.h"
#include "ui/KXTreeCtrlEx.h"
#include "ui/PopupMenu.h"
#include "ui/ProgressListCtrl.h"
#include "util/Browser.h"
#include "util/TextCodec.h"
#include "web/HtmlView.h"
#include "web/ResScheme.h"

namespace {

// Shelf-category nodes carry this value. SwitchView and CategoryNode tell them from the other
// nodes by it, and the other nodes store 0.
constexpr int kShelfNode = 1;        // tree item data of the shelf nodes
// Pixels added below the info pane's rectangle in the shelf view, where the tab buttons are
// hidden.
constexpr int kAdExtension = 19;     // the shelf view's advertisement also covers the tabs
constexpr int kStartLatestMs = 300;  // a page that starts hidden starts its downloads this late
const QColor kTabText(0x5D, 0x77, 0x84);
const QColor kTabSelectedText(0x3E, 0xB4, 0xE5);

struct ButtonSkin {
    int id;
    const char* name;
};
// The skin name for each button; the four tab buttons share one. SetupSkins skips any id whose
// control is not a CKXButtonImage.
constexpr ButtonSkin kButtonSkins[] = {
    {IDC_DM_START, "start"},         {IDC_DM_PAUSE, "pause"},         {IDC_DM_DELETE, "del"},
    {IDC_DM_OPENFOLDER, "openFile"}, {IDC_DM_DETAIL, "detail"},       {IDC_DM_COMMENT, "comment"},
    {IDC_DM_SEARCH, "search"},       {IDC_DM_TAB_FILES, "DM_Bottom"}, {IDC_DM_TAB_PEERS, "DM_Bottom"},
    {IDC_DM_TAB_INFO, "DM_Bottom"},  {IDC_DM_TAB_AD, "DM_Bottom"},
};

// Tab button and pane of each detail tab, in the panel's numbering.
constexpr int kTabButtons[4] = {IDC_DM_TAB_INFO, IDC_DM_TAB_PEERS, IDC_DM_TAB_FILES, IDC_DM_TAB_AD};
// There are only three panes for four tab buttons. SelectTab makes a pane visible only when its
// index equals the tab, and shows the html view only for kTabAd.
constexpr int kTabPanes[3] = {IDC_DM_INFO, IDC_DM_PEERS, IDC_DM_FILES};

// Used by the tab buttons and the search box; bold marks the chosen tab.
QFont TabFont(bool bold) {
    QFont f(QString::fromUtf8("宋体"));
    f.setPointSize(9);
    f.setBold(bold);
    return f;
}

}  // namespace

// The engine is the caller's here and m_ownService stays empty, so the caller must keep the engine
// alive for as long as the dialog lives.
CDownloadMngrDlg::CDownloadMngrDlg(CLibrary& library, CTaskEngine& engine, QWidget* parent)
    : CKXDialog(RegisterDownloadMngrTemplate(IDD_DOWNLOADMNGR), parent),
      m_library(library),
      m_engine(&engine) {}

// The dialog owns the service, and m_engine points into it, so the engine lives exactly as long as
// m_ownService.
CDownloadMngrDlg::CDownloadMngrDlg(CLibrary& library, QWidget* parent)
    : CKXDialog(RegisterDownloadMngrTemplate(IDD_DOWNLOADMNGR), parent),
      m_library(library),
      m_ownService(std::make_unique<CDownloadService>(library)),
      m_engine(&m_ownService->Engine()) {}

CDownloadMngrDlg::~CDownloadMngrDlg() {
    // The views point into the lists and the engine; they go before the windows do.
    m_shelf.reset();
    // The task view and the shelf view (an ITaskListener) use the engine, so both go before the
    // owned service that holds it.
    m_taskView.reset();
    m_ownService.reset();
}

CProgressListCtrl* CDownloadMngrDlg::TaskList() const { return Item<CProgressListCtrl>(IDC_DM_TASKLIST); }
CProgressListCtrl* CDownloadMngrDlg::BookList() const { return Item<CProgressListCtrl>(IDC_DM_BOOKLIST); }
CKXTreeCtrlEx* CDownloadMngrDlg::Tree() const { return Item<CKXTreeCtrlEx>(IDC_DM_TREE); }

// The splitters fill the gaps the template leaves between controls, at least 4 px thick. For
// example, a tree whose right() is 150 and a list whose left is 156 give a bar at x 151 that is 5
// px wide.
bool CDownloadMngrDlg::OnInitDialog() {
    CKXDialog::OnInitDialog();
    CProgressListCtrl* tasks = TaskList();
    CProgressListCtrl* books = BookList();

    // The two splitter bars: beside the tree, and between the upper list and the panes.
    const QRect tree = Tree()->geometry(), list = tasks->geometry(),
                pane = GetDlgItem(IDC_DM_INFO)->geometry();
    m_splitter = new CKXSplitterWndImage(this, Qt::Horizontal);
    SetControlId(m_splitter, IDC_DM_SPLITTER);
    m_splitter->setGeometry(tree.right() + 1, tree.top(), std::max(4, list.left() - tree.right() - 1),
                            tree.height());
    m_splitterY = new CKXSplitterWndImageY(this);
    SetControlId(m_splitterY, IDC_DM_SPLITTERY);
    m_splitterY->setGeometry(list.left(), list.bottom() + 1, list.width(),
                             std::max(4, pane.top() - list.bottom() - 1));
    m_splitter->show();
    m_splitterY->show();

    // The order matters. SetupSkins sets images on the splitters made above. SetupPanes creates
    // m_ad, which SwitchView and SelectTab use once SetupTree selects the first node.
    SetupSkins();
    SetupResizing();
    SetupSearchBox();
    Tree()->SetImageList(LoadImageStrip("DM_Tree.bmp"), 20);
    Tree()->SetItemHeight(25);
    SetupTaskList(*tasks);
    SetupBookList(*books);
    SetupPanes();

    // The shelf view gets callbacks rather than a reader pointer. Reader() is looked up on each
    // call, so a reader set or found later is still used.
    m_taskView = std::make_unique<CTaskListView>(*m_engine, *tasks, this);
    m_details = std::make_unique<CTaskDetails>(*Item<CProgressListCtrl>(IDC_DM_FILES),
                                               *Item<CProgressListCtrl>(IDC_DM_PEERS),
                                               *Item<CProgressListCtrl>(IDC_DM_INFO));
    m_shelf = std::make_unique<CBookshelfView>(*m_engine, *books, this);
    m_shelf->SetReader([this] { return Reader(); }, [this] { ShowReaderPage(); });
    connect(m_taskView.get(), &CTaskListView::bookShelved, this, [this](const tag_BookRecord& book) {
        // Its first opening then shows its first spread at once.
        if (CReadWindowDlg* reader = Reader()) reader->PrepareFirstOpening(book.file, book.id);
    });
    connect(tasks, &CKXListCtrl::itemRightClicked, this, [this] { ShowPopupMenu(IDM_TASKLIST, this); });
    // Right-clicking a book row opens the shelf's own menu, while the task list uses IDM_TASKLIST.
    connect(books, &CKXListCtrl::itemRightClicked, this, [this] { m_shelf->ShowMenu(this); });
    // A double-click reads through the same command as the menu; row -1, a click on empty space,
    // is ignored.
    connect(books, &CKXListCtrl::itemDoubleClicked, this, [this](int row) {
        if (row >= 0) SendCommand(ID_BOOK_READ);
    });

    // The tree comes last because selecting its first node runs SwitchView, which needs the views,
    // the panes and the html view.
    SetupTree();
    tasks->SetRedraw(false);  // a thousand rows are painted once
    m_engine->RestoreTasks(true);
    tasks->SetRedraw(true);
    // Opening the restored downloads (a thousand torrents read, the kernel busy adding
    // them) and finding the shelf books that seed (ten thousand records) wait until the
    // list is on screen.
    AfterFirstPaint(tasks, kStartLatestMs, [this] {
        m_engine->OpenRestoredTasks();
        // Seeding is posted as a separate event after the restored tasks are opened, so the window
        // handles pending events between the two.
        QTimer::singleShot(0, this, [this] { m_engine->SeedShelf(); });
    });
    // The ranges need the final template geometry; they are computed again on every resize and
    // splitter move.
    UpdateSplitterRanges();
    SetTimer(kPollTimer, kPollMs);
    QTimer::singleShot(0, this, [this] { PrepareLibrarySave(); });
    return true;
}

// Each call that gets true from PrepareSave schedules another call through a zero-delay timer. For
// example, 10,000 records take 20 passes of 500, with events handled between them.
void CDownloadMngrDlg::PrepareLibrarySave() {
    // The first save would print every record at once; while the window is idle they are
    // printed ahead, five hundred at a time.
    if (m_library.PrepareSave(500)) QTimer::singleShot(0, this, [this] { PrepareLibrarySave(); });
}

void CDownloadMngrDlg::SetupSkins() {
    for (const ButtonSkin& b : kButtonSkins) {
        if (auto* button = Item<CKXButtonImage>(b.id)) TheSkins().AddBtnImage(button, b.name);
    }
    SetRgnImage("ReadMngr");
    m_splitter->image.SetName("DM_Splitter");
    m_splitterY->image.SetName("DM_SplitterY");
    TheSkins().AddStretchImage(&m_splitter->image);
    TheSkins().AddStretchImage(&m_splitterY->image);
    LoadDefaultSkin();
}

// Reading the four numbers: the tree's (0,0,2,0) keeps its left, top and right and lets its bottom
// follow, so it grows only in height. The search box's (2,0,0,2) moves its left and right with the
// window's right edge, so it slides sideways without resizing. The lists' all-zero values let them
// grow both ways.
void CDownloadMngrDlg::SetupResizing() {
    // Left and top: 2 follows the right or bottom edge, 0 stays; right and bottom: 0
    // follows, 2 stays.
    AddResizeCtrl(0, 0, 0, 0, GetDlgItem(IDC_DM_TASKLIST));
    AddResizeCtrl(0, 0, 0, 0, GetDlgItem(IDC_DM_BOOKLIST));
    AddResizeCtrl(0, 0, 2, 0, GetDlgItem(IDC_DM_TREE));
    AddResizeCtrl(0, 0, 2, 0, m_splitter);
    AddResizeCtrl(0, 2, 0, 0, m_splitterY);
    for (int pane : kTabPanes) AddResizeCtrl(0, 2, 0, 0, GetDlgItem(pane));
    for (int tab : kTabButtons) AddResizeCtrl(0, 2, 2, 0, GetDlgItem(tab));
    AddResizeCtrl(2, 0, 0, 2, GetDlgItem(IDC_DM_SEARCHBOX));
    AddResizeCtrl(2, 0, 0, 2, GetDlgItem(IDC_DM_SEARCH));
}

void CDownloadMngrDlg::SetupSearchBox() {
    auto* box = Item<CKXEdit>(IDC_DM_SEARCHBOX);
    if (!box) return;
    // The grey text colour is for the hint; Search treats text equal to the hint as an empty
    // search.
    box->SetTextColor(QColor(0xC0, 0xC0, 0xC0));
    box->SetBackColor(QColor(0xE1, 0xF1, 0xFE));
    box->SetBorderColor(QColor(0xAC, 0xDD, 0xF2));
    box->setFont(TabFont(true));
    box->SetHintText(kSearchHint);
    // The search button is the panel's default button.
    connect(box, &QLineEdit::returnPressed, this, [this] { SendCommand(IDC_DM_SEARCH); });
}

void CDownloadMngrDlg::SetupPanes() {
    SetupFileList(*Item<CProgressListCtrl>(IDC_DM_FILES));
    SetupPeerList(*Item<CProgressListCtrl>(IDC_DM_PEERS));
    SetupInfoList(*Item<CProgressListCtrl>(IDC_DM_INFO));
    // The html view lies over the info pane and starts hidden; SwitchView and SelectTab decide
    // when it shows. The error page is set before the load begins.
    m_ad = new CKXHtmlView(this, InfoPaneRect(), IDC_DM_ADVIEW);
    AddResizeCtrl(0, 2, 0, 0, m_ad);
    m_ad->SetErrorPage(kResPage150);
    m_ad->LoadPage(SiteUrl(SitePath::kDownloadAd));
    m_ad->ShowPage(qv::ShowCmd::Hide);
}

// The tree holds the site node with its downloading child, the shelf root with the ten categories,
// and the recycle bin at top level. The shelf root, every category and the recycle bin carry
// kShelfNode, so selecting any of them shows the book list with the node's text as the category.
// The site node and its child store 0, so either one shows the download view.
void CDownloadMngrDlg::SetupTree() {
    CKXTreeCtrlEx* tree = Tree();
    tree->SetHighlightColors(QColor(0xDF, 0xF5, 0xFB), QColor(0xEF, 0xF9, 0xFF));
    auto node = [tree](const std::string& text, int image, int data, QTreeWidgetItem* parent) {
        QTreeWidgetItem* item = tree->InsertItem(QString::fromStdString(text), image, parent);
        item->setData(0, Qt::UserRole, data);
        return item;
    };
    QTreeWidgetItem* site = node("悦卷网", 0, 0, nullptr);
    m_downloadingNode = node("正在下载", 1, 0, site);
    QTreeWidgetItem* shelf = node(kShelfCategory, 2, kShelfNode, nullptr);
    for (const std::string& category : TenCategories()) node(category, 3, kShelfNode, shelf);
    node(kRecycleBin, 4, kShelfNode, nullptr);
    site->setExpanded(true);
    shelf->setExpanded(true);
    connect(tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { SwitchView(current); });
    // Selecting "正在下载" shows the download view at once.
    tree->setCurrentItem(m_downloadingNode);
}

// Searches the whole tree for an exact text match and returns the first shelf node found.
// Non-shelf nodes with the same text are skipped, and the result is nullptr if nothing matches.
QTreeWidgetItem* CDownloadMngrDlg::CategoryNode(const std::string& name) const {
    const auto found = Tree()->findItems(QString::fromStdString(name), Qt::MatchExactly | Qt::MatchRecursive);
    for (QTreeWidgetItem* item : found)
        if (item->data(0, Qt::UserRole).toInt() == kShelfNode) return item;
    return nullptr;
}

// --- views and tabs -----------------------------------------------------------------------

QRect CDownloadMngrDlg::InfoPaneRect() const { return GetDlgItem(IDC_DM_INFO)->geometry(); }

// In the shelf branch the book list is filled before it is shown, and the html view grows into the
// hidden tab row. m_currentCategory is set only here and is cleared in the download branch;
// MoveSplitter relies on an empty value meaning the download view. The download branch selects the
// last tab again, which also decides whether the html view shows.
void CDownloadMngrDlg::SwitchView(QTreeWidgetItem* node) {
    if (!node) return;
    CProgressListCtrl* tasks = TaskList();
    CProgressListCtrl* books = BookList();
    if (node->data(0, Qt::UserRole).toInt() == kShelfNode) {
        const std::string category = node->text(0).toStdString();
        tasks->hide();
        m_shelf->Fill(category);
        m_currentCategory = category;
        books->show();
        for (int pane : kTabPanes) GetDlgItem(pane)->hide();
        for (int tab : kTabButtons) GetDlgItem(tab)->hide();
        m_ad->setGeometry(InfoPaneRect().adjusted(0, 0, 0, kAdExtension));
        m_ad->ShowPage(qv::ShowCmd::Show);
        m_ad->ReloadIfFailed();
    } else {
        tasks->show();
        books->hide();
        m_currentCategory.clear();
        for (int tab : kTabButtons) GetDlgItem(tab)->show();
        SelectTab(m_currentTab);
        m_ad->setGeometry(InfoPaneRect());
    }
}

// Button i belongs to tab i. Each button is restyled, so exactly one looks chosen when tab is
// between 0 and 3.
void CDownloadMngrDlg::SelectTab(int tab) {
    for (int i = 0; i < 4; ++i) {
        auto* button = Item<CKXButtonImage>(kTabButtons[i]);
        const bool chosen = i == tab;
        button->SetDefButtons(chosen ? 1 : 0, 1, 0, 1);
        button->SetTextColor(chosen ? kTabSelectedText : kTabText);
        button->setFont(TabFont(chosen));
    }
    for (int i = 0; i < 3; ++i) GetDlgItem(kTabPanes[i])->setVisible(i == tab);
    if (tab == kTabAd) {
        m_ad->ShowPage(qv::ShowCmd::Show);
        m_ad->ReloadIfFailed();
    } else {
        m_ad->ShowPage(qv::ShowCmd::Hide);
    }
    m_currentTab = tab;
}

void CDownloadMngrDlg::SelectDownloadingNode() { Tree()->setCurrentItem(m_downloadingNode); }

// --- commands -----------------------------------------------------------------------------

bool CDownloadMngrDlg::OnCommand(int id) {
    // A button and its menu item for the same action share a case. Ids not handled here or in the
    // category range return false.
    switch (id) {
        case IDC_DM_START:
        case ID_TASK_RESUME:
            m_taskView->ResumeSelected();
            return true;
        case IDC_DM_PAUSE:
        case ID_TASK_PAUSE:
            m_taskView->PauseSelected();
            return true;
        case IDC_DM_DELETE:
        case ID_TASK_DELETE:
            m_taskView->DeleteSelected();
            return true;
        case ID_TASK_STOP:
            m_taskView->StopSelected();
            return true;
        case IDC_DM_OPENFOLDER:
        case ID_TASK_OPENFOLDER:
            OpenFolder();
            return true;
        case IDC_DM_DETAIL:
            OpenBookPage(false);
            return true;
        case IDC_DM_COMMENT:
            OpenBookPage(true);
            return true;
        case IDC_DM_SEARCH:
            Search();
            return true;
        case IDC_DM_TAB_INFO:
            SelectTab(kTabInfo);
            return true;
        case IDC_DM_TAB_PEERS:
            SelectTab(kTabPeers);
            return true;
        case IDC_DM_TAB_FILES:
            SelectTab(kTabFiles);
            return true;
        case IDC_DM_TAB_AD:
            SelectTab(kTabAd);
            return true;
        case ID_BOOK_READ:
            m_shelf->Read();
            return true;
        case ID_BOOK_INFO:
            OpenBookInformation();
            return true;
        case ID_BOOK_DELETE:
            m_shelf->Delete();
            return true;
        case ID_BOOK_TO_SHELF:
            m_shelf->Move(kShelfCategory);
            return true;
        default:
            break;
    }
    // The category menu ids are contiguous. For example, ID_BOOK_TO_CATEGORY + 2 moves the
    // selection to the third of TenCategories. An id in range but past the list's size is consumed
    // and does nothing.
    if (id >= ID_BOOK_TO_CATEGORY && id <= ID_BOOK_TO_CATEGORY_LAST) {
        const auto& ten = TenCategories();
        const std::size_t index = static_cast<std::size_t>(id - ID_BOOK_TO_CATEGORY);
        if (index < ten.size()) m_shelf->Move(ten[index]);
        return true;
    }
    return false;
}

// The path comes from whichever list is showing: the first selected task's content on disk, or the
// first selected book's file. With nothing selected or found, the path stays empty and is still
// passed to MakeFolderRequest. The last request is kept in m_lastFolder, and the callback reports
// how it was shown with that request's path.
void CDownloadMngrDlg::OpenFolder() {
    std::string path;
    CProgressListCtrl* tasks = TaskList();
    CProgressListCtrl* books = BookList();
    if (!tasks->isHidden()) {
        const std::vector<RecordId> selected = m_taskView->Selected();
        if (!selected.empty()) path = m_engine->ContentOnDisk(selected.front()).value_or(std::string());
    } else if (!books->isHidden()) {
        const std::vector<RecordId> selected = m_shelf->Selected();
        if (!selected.empty())
            if (const std::optional<tag_BookRecord> book = m_engine->Book(selected.front()))
                path = book->file;
    }
    m_lastFolder = MakeFolderRequest(path);
    ShowInFileManager(m_lastFolder, this, [this, path = m_lastFolder.path](const std::string& how) {
        emit folderShown(QString::fromStdString(how), QString::fromStdString(path));
    });
}

// Returns when the visible list is empty. Otherwise the book id comes from the shelf selection or
// from the first selected task; with no selection it stays empty and the page is still opened.
void CDownloadMngrDlg::OpenBookPage(bool comment) {
    CProgressListCtrl* books = BookList();
    const bool shelfShown = !books->isHidden();
    CProgressListCtrl* visible = shelfShown ? books : TaskList();
    if (visible->GetItemCount() == 0) return;
    std::string bookID;
    if (shelfShown) {
        bookID = SelectedBookID();
    } else if (const std::vector<RecordId> selected = m_taskView->Selected(); !selected.empty()) {
        if (const TaskStatus* task = m_engine->Task(selected.front())) bookID = task->bookID;
    }
    OpenInBrowser(SiteUrl(comment ? CommentPath(bookID) : BookPagePath(bookID)));
}

// Only an empty, visible book list stops this. In the download view it still uses the hidden
// shelf's selection.
void CDownloadMngrDlg::OpenBookInformation() {
    CProgressListCtrl* books = BookList();
    if (!books->isHidden() && books->GetItemCount() == 0) return;
    OpenInBrowser(SiteUrl(BookPagePath(SelectedBookID())));
}

// Returns an empty string when nothing is selected or the engine no longer has the record.
std::string CDownloadMngrDlg::SelectedBookID() const {
    const std::vector<RecordId> selected = m_shelf->Selected();
    if (selected.empty()) return {};
    const std::optional<tag_BookRecord> book = m_engine->Book(selected.front());
    return book ? book->bookID : std::string();
}

void CDownloadMngrDlg::Search() {
    std::string text = GetDlgItemString(IDC_DM_SEARCHBOX);
    if (text == kSearchHint) text.clear();
    OpenInBrowser(SiteUrl(SearchUrlPath(text)));
}

// --- timer, the engine's interface and the reader -------------------------------------------

void CDownloadMngrDlg::OnTimer(int id) {
    if (id == kPollTimer) PollTick();
}

// The engine is told whether the window is visible and whether the task list is the view on show.
// While the window is hidden, nothing more happens. Otherwise the details follow the task view's
// DetailsTask, or are cleared when the list has no rows.
void CDownloadMngrDlg::PollTick() {
    CProgressListCtrl* tasks = TaskList();
    const bool visible = isVisible();
    m_engine->Tick(visible, visible && !tasks->isHidden());
    if (!visible) return;
    if (tasks->GetItemCount() > 0)
        m_details->Refresh(*m_engine, m_taskView->DetailsTask());
    else
        m_details->Clear();
}

// Returns 0 until OnInitDialog has made the task view; after that it returns the engine's own
// result.
int CDownloadMngrDlg::StartTask(const std::string& id, const std::string& torrentPath,
                                const std::string& author, const std::string& bookName,
                                const std::string& type, int isNew, const std::string& bookID) {
    // Not yet initialised, the page has no list to show a task in.
    return m_taskView ? m_engine->StartTask(id, torrentPath, author, bookName, type, isNew, bookID) : 0;
}

// Returns early if the dialog was never initialised. EndShowing comes first so the shelf stops
// showing anything, and the list is cleared both before and after the release.
void CDownloadMngrDlg::ReleaseAllDownloaders() {
    if (!m_shelf) return;
    m_shelf->EndShowing();
    m_shelf->Clear();
    m_engine->ReleaseAllDownloaders();
    m_shelf->Clear();  // books the last finished commands added
    m_details->Clear();
}

// A reader set on the dialog wins; otherwise m_findReader is asked on each call. The result may be
// nullptr.
CReadWindowDlg* CDownloadMngrDlg::Reader() {
    if (m_reader) return m_reader;
    return m_findReader ? m_findReader() : nullptr;
}

// With no show callback, the reader (if any) just takes the focus.
void CDownloadMngrDlg::ShowReaderPage() {
    if (m_showReader)
        m_showReader();
    else if (CReadWindowDlg* reader = Reader())
        reader->setFocus();
}

// --- splitters and size -------------------------------------------------------------------

bool CDownloadMngrDlg::OnMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam,
                                 std::intptr_t& result) {
    // Only splitter moves are handled: lParam carries the splitter widget and wParam its new
    // position. Every other message returns false.
    if (msg != kMsgSplitterMoved) return false;
    MoveSplitter(reinterpret_cast<QWidget*>(lParam), static_cast<int>(wParam));
    result = 0;
    return true;
}

// When the vertical bar moves by dx, the tree widens by dx, the controls right of it shift by dx
// and narrow by dx, and the tab buttons only shift. For example, moving the bar from x 150 to 170
// gives dx 20, so the lists move 20 right and lose 20 px of width. The horizontal bar lengthens
// the lists by dy and moves the panes down while shrinking them. Widths and heights never go below
// 0, and the ranges are computed again afterwards.
void CDownloadMngrDlg::MoveSplitter(QWidget* splitter, int pos) {
    auto shift = [](QWidget* w, int dx, int dy, int dw, int dh) {
        const QRect g = w->geometry();
        w->setGeometry(g.x() + dx, g.y() + dy, std::max(0, g.width() + dw), std::max(0, g.height() + dh));
    };
    if (splitter == m_splitter) {
        const int dx = pos - m_splitter->x();
        if (dx == 0) return;
        shift(Tree(), 0, 0, dx, 0);
        shift(m_splitter, dx, 0, 0, 0);
        for (QWidget* w : {GetDlgItem(IDC_DM_TASKLIST), GetDlgItem(IDC_DM_BOOKLIST), GetDlgItem(IDC_DM_FILES),
                           GetDlgItem(IDC_DM_PEERS), GetDlgItem(IDC_DM_INFO), static_cast<QWidget*>(m_ad),
                           static_cast<QWidget*>(m_splitterY)})
            shift(w, dx, 0, -dx, 0);
        for (int tab : kTabButtons) shift(GetDlgItem(tab), dx, 0, 0, 0);
    } else if (splitter == m_splitterY) {
        const int dy = pos - m_splitterY->y();
        if (dy == 0) return;
        shift(GetDlgItem(IDC_DM_TASKLIST), 0, 0, 0, dy);
        shift(GetDlgItem(IDC_DM_BOOKLIST), 0, 0, 0, dy);
        shift(m_splitterY, 0, dy, 0, 0);
        for (int pane : kTabPanes) shift(GetDlgItem(pane), 0, dy, 0, -dy);
        const QRect info = InfoPaneRect();
        // The html view is recomputed from the info pane, with the extension only in the shelf
        // view (non-empty m_currentCategory).
        m_ad->setGeometry(m_currentCategory.empty() ? info : info.adjusted(0, 0, 0, kAdExtension));
    }
    UpdateSplitterRanges();
}

void CDownloadMngrDlg::UpdateSplitterRanges() {
    if (!m_splitter) return;
    const QRect tree = Tree()->geometry();
    // The vertical bar may go from 60 px right of the tree's left edge to 240 px short of the
    // window's right edge, and the maximum never falls below the minimum. For example, with the
    // tree's left at 5 and a window 280 wide, both limits are 65, so the bar cannot move.
    m_splitter->SetRange(tree.left() + 60, std::max(tree.left() + 60, width() - 240));
    const QRect list = TaskList()->geometry();
    const int tabsTop = GetDlgItem(IDC_DM_TAB_INFO)->y();
    // The horizontal bar may go from 60 px below the list's top to 40 px above the tab row.
    m_splitterY->SetRange(list.top() + 60, std::max(list.top() + 60, tabsTop - 40));
}

void CDownloadMngrDlg::OnSize(int width, int height) {
    // The base resize moves the controls first, then the ranges are taken from their new geometry.
    CKXDialog::OnSize(width, height);
    UpdateSplitterRanges();
}
