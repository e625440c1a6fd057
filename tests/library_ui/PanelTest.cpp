// The download manager page driven by control id under Xvfb: its start, the library's
// open, the shelf's fill and commands, the site addresses and the open-folder command.
#include <gtest/gtest.h>

#include <filesystem>

#include <QSignalSpy>
#include <QTreeWidgetItem>

#include "BtTestSupport.h"
#include "DemoSiteProcess.h"
#include "DownloadTestSupport.h"
#include "ReadOnlyFolder.h"
#include "bt/DLBT.h"
#include "downloads/TaskEngine.h"
#include "library/Library.h"
#include "library/LibraryPaths.h"
#include "library_ui/BookshelfView.h"
#include "library_ui/DownloadMngrDlg.h"
#include "library_ui/DownloadMngrIds.h"
#include "library_ui/LibraryOpen.h"
#include "library_ui/ListSetup.h"
#include "reader/PdfCtrl.h"
#include "reader/ReadWindowDlg.h"
#include "reader/ReaderIds.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "ui/KXButtonImage.h"
#include "ui/KXEdit.h"
#include "ui/KXTreeCtrlEx.h"
#include "ui/ProgressListCtrl.h"
#include "update/NotifyWnd.h"
#include "util/FileSystem.h"
#include "web/HtmlView.h"
#include "xml/XmlDocument.h"

using namespace std::chrono_literals;
using testsupport::ReadFile;
using testsupport::WaitFor;
using testsupport::WriteFile;

namespace {

class TestPanel : public CDownloadMngrDlg {
public:
    using CDownloadMngrDlg::CDownloadMngrDlg;
    using CKXDialog::EnsureInitialised;
};

class PanelTest : public testsupport::DemoSiteSuite<PanelTest> {
protected:
    void SetUp() override {
        DemoSiteSuite::SetUp();
        TheIni().SetString(kConfigSection, "siteRoot", s_site->Root());
        TheIni().SetString(kConfigSection, "savePath", save);
        dltest::OpenRecorder::Clear();
    }
    void TearDown() override {
        if (panel) panel->ReleaseAllDownloaders();
        panel.reset();
        reader.reset();
    }
    // Opens the panel on a library of these records.
    void Open(const std::string& tasks, const std::string& books) {
        WriteFile(library, dltest::LibraryXml(tasks, books));
        OpenPanel();
    }
    void OpenPanel() {
        // As start-up does: the library is open before the page is made.
        OpenLibraryAndTell(lib, nullptr, library);
        panel = std::make_unique<TestPanel>(lib);
        panel->EnsureInitialised();  // at the template's size, then grown as the container does
        panel->resize(1100, 640);
        panel->show();
        ASSERT_TRUE(WaitFor([&] { return panel->isVisible(); }, 5s, true));
    }
    // A book record whose content (when `withFile`) and .torrent lie in the save folder.
    std::string BookRecord(const std::string& id, const std::string& type, bool withFile = true,
                           bool withTorrent = false, const std::string& content = {}) {
        const std::string folder = type == kRecycleBin ? save + "回收站/" : save + type + "/";
        const std::string file = folder + id + ".pdf";
        std::string torrent;
        std::filesystem::create_directories(folder);
        if (withFile)
            WriteFile(file, content.empty() ? bttest::PatternBytes(70000, static_cast<unsigned>(id.back()))
                                            : content);
        if (withTorrent) {
            torrent = save + "torrent/" + id + ".torrent";
            std::filesystem::create_directories(save + "torrent");
            bttest::MakeTorrentFile(file, torrent, "");
        }
        return "<f id=\"" + id + "\" torrent=\"" + torrent + "\" bookName=\"书" + id + "\" bookID=\"4" +
               id.substr(1) + "\" author=\"作者\" type=\"" + type + "\" file=\"" + file +
               "\" date=\"2024-03-0" + id.substr(1, 1) + "\"/>";
    }
    std::string Book(const std::string& id, const std::string& attr) {
        std::string out;
        lib.GetBookAttribute(id, attr, out);
        return out;
    }
    void ShowCategory(const std::string& name) { panel->Tree()->setCurrentItem(panel->CategoryNode(name)); }
    std::vector<std::string> Names(CProgressListCtrl* list, int column) {
        std::vector<std::string> out;
        for (int i = 0; i < list->GetItemCount(); ++i) out.push_back(list->GetItemText(i, column));
        return out;
    }
    void SelectOnly(CProgressListCtrl* list, std::initializer_list<int> rows) {
        list->ClearSelection();
        for (int r : rows) list->SetSelected(r, true);
    }

    testsupport::TempDir dir;
    std::string save = dir / "save/";
    std::string library = dir / "download.xml";
    CLibrary lib;
    std::unique_ptr<TestPanel> panel;
    std::unique_ptr<CReadWindowDlg> reader;
};

// At start the page shows the download view: "正在下载" selected, the task list and the
// information pane shown, "基本情况" the selected tab; the timer runs.
TEST_F(PanelTest, StartsInTheDownloadViewWithTheInformationTab) {
    Open("", "");
    EXPECT_EQ(panel->Tree()->currentItem(), panel->DownloadingNode());
    EXPECT_EQ(panel->DownloadingNode()->text(0), QStringLiteral("正在下载"));
    EXPECT_FALSE(panel->TaskList()->isHidden());
    EXPECT_TRUE(panel->BookList()->isHidden());
    EXPECT_FALSE(panel->GetDlgItem(IDC_DM_INFO)->isHidden());
    EXPECT_TRUE(panel->GetDlgItem(IDC_DM_PEERS)->isHidden());
    EXPECT_TRUE(panel->GetDlgItem(IDC_DM_FILES)->isHidden());
    EXPECT_EQ(panel->CurrentTab(), kTabInfo);
    EXPECT_TRUE(panel->Item<CKXButtonImage>(IDC_DM_TAB_INFO)->IsSelected());
    EXPECT_FALSE(panel->Item<CKXButtonImage>(IDC_DM_TAB_PEERS)->IsSelected());
    EXPECT_EQ(panel->Item<CKXButtonImage>(IDC_DM_TAB_INFO)->TextColor(), QColor(0x3E, 0xB4, 0xE5));
    EXPECT_EQ(panel->Item<CKXButtonImage>(IDC_DM_TAB_FILES)->TextColor(), QColor(0x5D, 0x77, 0x84));
    EXPECT_TRUE(panel->HasTimer(kPollTimer));
    EXPECT_EQ(panel->Item<CKXEdit>(IDC_DM_SEARCHBOX)->GetHintText(), "SEARCHHERE...");
    // Tabs: one pane at a time; the advertisement view shows only on its own tab.
    panel->SendCommand(IDC_DM_TAB_FILES);
    EXPECT_FALSE(panel->GetDlgItem(IDC_DM_FILES)->isHidden());
    EXPECT_TRUE(panel->GetDlgItem(IDC_DM_INFO)->isHidden());
    panel->SendCommand(IDC_DM_TAB_AD);
    EXPECT_TRUE(panel->GetDlgItem(IDC_DM_FILES)->isHidden());
    EXPECT_FALSE(panel->AdView()->isHidden());
    EXPECT_EQ(panel->AdView()->CurrentAddress(), s_site->Url("/bt/ad.htm"));
    panel->SendCommand(IDC_DM_TAB_PEERS);
    EXPECT_TRUE(panel->AdView()->isHidden());
    EXPECT_FALSE(panel->GetDlgItem(IDC_DM_PEERS)->isHidden());
}

// Dragging the bars re-lays the panes along them: the tree and the lists share the width,
// the upper list and the panes the height; the tabs follow the panes.
TEST_F(PanelTest, SplittersReLayThePanes) {
    Open("", "");
    QWidget* tree = panel->Tree();
    QWidget* list = panel->TaskList();
    QWidget* info = panel->GetDlgItem(IDC_DM_INFO);
    QWidget* tab = panel->GetDlgItem(IDC_DM_TAB_INFO);
    QWidget* bar = panel->GetDlgItem(IDC_DM_SPLITTER);
    QWidget* barY = panel->GetDlgItem(IDC_DM_SPLITTERY);
    const QRect tree0 = tree->geometry(), list0 = list->geometry(), info0 = info->geometry(),
                tab0 = tab->geometry();
    EXPECT_EQ(list0.right() + 1, panel->width()) << "the lists reach the right edge";
    EXPECT_GT(tab0.top(), info0.bottom()) << "tabs under the panes";
    panel->SendMsg(kMsgSplitterMoved, static_cast<std::uintptr_t>(bar->x() + 40),
                   reinterpret_cast<std::intptr_t>(bar));
    EXPECT_EQ(tree->width(), tree0.width() + 40);
    EXPECT_EQ(list->x(), list0.x() + 40);
    EXPECT_EQ(list->geometry().right(), list0.right());
    EXPECT_EQ(info->x(), info0.x() + 40);
    EXPECT_EQ(tab->x(), tab0.x() + 40);
    panel->SendMsg(kMsgSplitterMoved, static_cast<std::uintptr_t>(barY->y() - 50),
                   reinterpret_cast<std::intptr_t>(barY));
    EXPECT_EQ(list->height(), list0.height() - 50);
    EXPECT_EQ(info->y(), info0.y() - 50);
    EXPECT_EQ(info->geometry().bottom(), info0.bottom());
    EXPECT_EQ(tab->y(), tab0.y()) << "the tabs keep their place under the panes";
    // The panel's own size change keeps the panes' height and the tree's width; the
    // search box and button move with the right edge.
    const QRect search0 = panel->GetDlgItem(IDC_DM_SEARCH)->geometry();
    panel->resize(panel->width() + 100, panel->height() + 60);
    EXPECT_EQ(info->height(), info0.height() + 50);
    EXPECT_EQ(info->geometry().bottom(), info0.bottom() + 60);
    EXPECT_EQ(tree->width(), tree0.width() + 40);
    EXPECT_EQ(list->geometry().right(), list0.right() + 100);
    EXPECT_EQ(panel->GetDlgItem(IDC_DM_SEARCH)->geometry(), search0.translated(100, 0));
}

// A library file that does not parse is moved aside at start-up, never overwritten, and
// the user is told where it went; the page starts on a new, empty library.
TEST_F(PanelTest, UnreadableLibraryIsMovedAsideAndTheUserTold) {
    WriteFile(library, "<DL><list><task id=");
    dltest::MessageBoxCatcher boxes;
    OpenPanel();
    ASSERT_EQ(boxes.Texts().size(), 1);
    std::string aside;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().filename().string().rfind("download.xml.bad-", 0) == 0) aside = e.path().string();
    ASSERT_FALSE(aside.empty());
    EXPECT_NE(boxes.Texts()[0].toStdString().find(aside), std::string::npos)
        << boxes.Texts()[0].toStdString();
    EXPECT_EQ(ReadFile(aside), "<DL><list><task id=");
    EXPECT_EQ(ReadFile(library), kLibraryFirstContent);
    EXPECT_EQ(panel->TaskList()->GetItemCount(), 0);
}

// A shelf node lists the books of its own category only; the panes and tabs give way to
// the advertisement view, which also covers the tabs' band.
TEST_F(PanelTest, ShelfNodesListTheirOwnBooks) {
    Open("", BookRecord("b1", "我的书架") + BookRecord("b2", "小说传记") + BookRecord("b3", kRecycleBin) +
                 BookRecord("b4", "我的书架"));
    ShowCategory("我的书架");
    EXPECT_TRUE(panel->TaskList()->isHidden());
    EXPECT_FALSE(panel->BookList()->isHidden());
    EXPECT_EQ(panel->CurrentCategory(), "我的书架");
    EXPECT_EQ(Names(panel->BookList(), BookCol::kName), std::vector<std::string>({"《书b1》", "《书b4》"}));
    EXPECT_EQ(Names(panel->BookList(), BookCol::kDate),
              std::vector<std::string>({"2024-03-01", "2024-03-04"}));
    EXPECT_EQ(panel->BookList()->GetItemText(0, BookCol::kRead), "未读");
    for (int id : {IDC_DM_INFO, IDC_DM_PEERS, IDC_DM_FILES, IDC_DM_TAB_INFO, IDC_DM_TAB_AD})
        EXPECT_TRUE(panel->GetDlgItem(id)->isHidden()) << id;
    EXPECT_FALSE(panel->AdView()->isHidden());
    EXPECT_EQ(panel->AdView()->geometry(), panel->GetDlgItem(IDC_DM_INFO)->geometry().adjusted(0, 0, 0, 19));
    ShowCategory(kRecycleBin);
    EXPECT_EQ(Names(panel->BookList(), BookCol::kName), std::vector<std::string>({"《书b3》"}));
    // Back to the downloads: the tab chosen before comes back.
    panel->SelectDownloadingNode();
    EXPECT_FALSE(panel->TaskList()->isHidden());
    EXPECT_EQ(panel->CurrentCategory(), "");
    EXPECT_FALSE(panel->GetDlgItem(IDC_DM_INFO)->isHidden());
    EXPECT_EQ(panel->AdView()->geometry(), panel->GetDlgItem(IDC_DM_INFO)->geometry());
}

// Moving a book out of the recycle bin brings its file back into the category's folder;
// three rows moved together remove exactly those three, seeding or not.
TEST_F(PanelTest, MovedBooksTakeTheirFilesAndLeaveExactlyTheirRows) {
    Open("", BookRecord("b1", kRecycleBin) + BookRecord("b2", "我的书架", true, true) +
                 BookRecord("b3", "我的书架") + BookRecord("b4", "我的书架", true, true) +
                 BookRecord("b5", "我的书架") + BookRecord("b6", "我的书架", true, true));
    ShowCategory(kRecycleBin);
    const std::string data = ReadFile(save + "回收站/b1.pdf");
    SelectOnly(panel->BookList(), {0});
    panel->SendCommand(ID_BOOK_TO_CATEGORY + 1);  // "小说传记"
    ASSERT_TRUE(WaitFor([&] { return panel->BookList()->GetItemCount() == 0; }, 20s, true));
    EXPECT_EQ(Book("b1", "type"), "小说传记");
    EXPECT_EQ(Book("b1", "file"), save + "小说传记/b1.pdf");
    EXPECT_EQ(ReadFile(save + "小说传记/b1.pdf"), data);
    EXPECT_FALSE(FileExists(save + "回收站/b1.pdf"));

    ShowCategory("我的书架");
    ASSERT_EQ(panel->BookList()->GetItemCount(), 5);
    EXPECT_TRUE(WaitFor([&] { return panel->Engine().SharingCount() == 3; }, 10s, true)) << "b2, b4 and b6 seed";
    SelectOnly(panel->BookList(), {0, 2, 4});
    panel->SendCommand(ID_BOOK_TO_CATEGORY + 4);  // "成功励志"
    ASSERT_TRUE(WaitFor([&] { return panel->BookList()->GetItemCount() == 2; }, 20s, true));
    EXPECT_EQ(Names(panel->BookList(), BookCol::kName), std::vector<std::string>({"《书b3》", "《书b5》"}));
    for (const char* id : {"b2", "b4", "b6"}) {
        EXPECT_EQ(Book(id, "type"), "成功励志") << id;
        EXPECT_TRUE(FileExists(save + "成功励志/" + id + ".pdf")) << id;
    }
    EXPECT_EQ(Book("b3", "type"), "我的书架");
    // The current category cannot be chosen; "   我的书架" moves from a category.
    ShowCategory("成功励志");
    SelectOnly(panel->BookList(), {0});
    panel->SendCommand(ID_BOOK_TO_CATEGORY + 4);
    EXPECT_EQ(panel->BookList()->GetItemCount(), 3);
    panel->SendCommand(ID_BOOK_TO_SHELF);
    ASSERT_TRUE(WaitFor([&] { return panel->BookList()->GetItemCount() == 2; }, 20s, true));
}

// A move runs on a worker: until it has ended the row shows it is busy and takes no
// command, a refill lists the book without sharing it, and a command that took long is
// told in the popup when it ends.
TEST_F(PanelTest, MoveRunsOnAWorkerWithTheRowBusy) {
    Open("", BookRecord("b1", "我的书架") + BookRecord("b2", "我的书架", true, true));
    panel->Shelf().SetLongMoveTime(0ms);
    ShowCategory("我的书架");
    ASSERT_TRUE(WaitFor([&] { return panel->Engine().SharingCount() == 1; }, 10s, true));
    SelectOnly(panel->BookList(), {0, 1});
    panel->SendCommand(ID_BOOK_TO_CATEGORY + 2);  // "玄幻魔幻"
    // Nothing has been handed back to this thread yet: both rows are busy.
    EXPECT_EQ(Names(panel->BookList(), BookCol::kRead), std::vector<std::string>(2, kMovingText));
    EXPECT_TRUE(panel->Engine().IsBookBusy(RecordId("b1")) && panel->Engine().IsBookBusy(RecordId("b2")));
    SelectOnly(panel->BookList(), {0});
    panel->SendCommand(ID_BOOK_READ);
    EXPECT_EQ(Book("b1", "read"), "") << "a moving book is not opened";
    panel->SendCommand(ID_BOOK_DELETE);
    ShowCategory(kRecycleBin);
    ShowCategory("我的书架");
    ASSERT_EQ(panel->BookList()->GetItemCount(), 2);
    EXPECT_EQ(Names(panel->BookList(), BookCol::kRead), std::vector<std::string>(2, kMovingText));
    EXPECT_EQ(panel->Engine().SharingCount(), 0) << "a moving book is not shared";

    ASSERT_TRUE(WaitFor([&] { return panel->BookList()->GetItemCount() == 0; }, 20s, true));
    EXPECT_FALSE(panel->Engine().IsBookBusy(RecordId("b1")) || panel->Engine().IsBookBusy(RecordId("b2")));
    for (const char* id : {"b1", "b2"}) {
        EXPECT_EQ(Book(id, "type"), "玄幻魔幻") << id;
        EXPECT_EQ(Book(id, "file"), save + "玄幻魔幻/" + id + ".pdf");
        EXPECT_TRUE(FileExists(Book(id, "file")));
    }
    CNotifyWnd& popup = TheNotifyWnd();
    ASSERT_GE(popup.GetNoticeCount(), 1);
    bool told = false;
    for (int id = 1001; id < 1001 + 1000 && !told; ++id)
        if (const NoticeItem* n = popup.FindNotice(id)) told = n->body == "已将 2 本图书转移到“玄幻魔幻”。";
    EXPECT_TRUE(told);
}

// Leaving while books move: each book ends up either moved with its record or where it
// was, never with a record that points at nothing.
TEST_F(PanelTest, ExitWhileBooksMoveKeepsRecordsTrue) {
    Open("", BookRecord("b1", "我的书架") + BookRecord("b2", "我的书架", true, true) +
                 BookRecord("b3", "我的书架"));
    ShowCategory("我的书架");
    SelectOnly(panel->BookList(), {0, 1, 2});
    panel->SendCommand(ID_BOOK_TO_CATEGORY + 3);  // "儿童文学"
    panel->ReleaseAllDownloaders();
    for (const char* id : {"b1", "b2", "b3"}) {
        const std::string file = Book(id, "file");
        EXPECT_TRUE(FileExists(file)) << id << " " << file;
        EXPECT_EQ(file.find(Book(id, "type") + "/"), save.size()) << id;
    }
}

// A book whose content cannot be copied stays where it is, with its row, and the user
// is told why; nothing in the library changes.
TEST_F(PanelTest, FailedMoveKeepsTheRowAndTellsTheUser) {
    Open("", BookRecord("b1", "我的书架"));
    ReadOnlyFolder locked(save + "漫画系列");
    ASSERT_TRUE(locked.ok);
    dltest::MessageBoxCatcher boxes;
    ShowCategory("我的书架");
    SelectOnly(panel->BookList(), {0});
    panel->SendCommand(ID_BOOK_TO_CATEGORY + 8);  // "漫画系列"
    ASSERT_TRUE(WaitFor([&] { return !boxes.Texts().isEmpty(); }, 10s, true));
    EXPECT_NE(boxes.Texts()[0].toStdString().find(save + "我的书架/b1.pdf"), std::string::npos);
    EXPECT_EQ(panel->BookList()->GetItemCount(), 1);
    EXPECT_EQ(Book("b1", "type"), "我的书架");
    EXPECT_TRUE(FileExists(save + "我的书架/b1.pdf"));
}

// Reading marks the book read in the file at once and opens it in the reader; the row
// follows what is written ("已读", then the page count and the bookmark the reader writes)
// without a refill. Delete moves into the recycle bin, and inside it deletes for good:
// content, companion, .torrent and record.
TEST_F(PanelTest, ReadThenDeleteIntoTheRecycleBinAndForGood) {
    Open("",
         BookRecord("b1", "我的书架", true, true, ReadFile(s_site->DataFolder() + "/site/books/1001.pdf")));
    reader = std::make_unique<CReadWindowDlg>();
    reader->SetLibrary(lib);
    panel->SetReader(reader.get());
    ShowCategory("我的书架");
    SelectOnly(panel->BookList(), {0});
    panel->SendCommand(ID_BOOK_READ);
    CXmlDocument file;
    ASSERT_EQ(file.Load(library), 1);
    std::string read;
    GetListItemAttribute(file, "fl", "id", "b1", "read", read);
    EXPECT_EQ(read, "1");
    EXPECT_EQ(reader->m_filePath, save + "我的书架/b1.pdf");
    EXPECT_EQ(panel->BookList()->GetItemText(0, BookCol::kRead), "已读");
    EXPECT_TRUE(WaitFor([&] { return Book("b1", "pn") == "12"; }, 10s, true))
        << "once the reader has read it";
    EXPECT_EQ(panel->BookList()->GetItemText(0, BookCol::kPages), "12");
    EXPECT_EQ(panel->BookList()->GetItemText(0, BookCol::kBookmark), "");
    reader->SendCommand(ID_INSERT_BOOKMARK);
    EXPECT_NE(Book("b1", "bookmark"), "");
    EXPECT_EQ(panel->BookList()->GetItemText(0, BookCol::kBookmark), "√");
    // A refill shows the same.
    ShowCategory(kRecycleBin);
    ShowCategory("我的书架");
    EXPECT_EQ(panel->BookList()->GetItemText(0, BookCol::kRead), "已读");
    EXPECT_EQ(panel->BookList()->GetItemText(0, BookCol::kPages), "12");
    EXPECT_EQ(panel->BookList()->GetItemText(0, BookCol::kBookmark), "√");

    SelectOnly(panel->BookList(), {0});
    panel->SendCommand(ID_BOOK_DELETE);
    ASSERT_TRUE(WaitFor([&] { return panel->BookList()->GetItemCount() == 0; }, 20s, true));
    EXPECT_EQ(reader->m_filePath, "") << "the reader let go of the book";
    EXPECT_EQ(Book("b1", "type"), kRecycleBin);
    EXPECT_TRUE(FileExists(save + "回收站/b1.pdf"));
    ShowCategory(kRecycleBin);
    ASSERT_EQ(panel->BookList()->GetItemCount(), 1);
    EXPECT_FALSE(panel->Engine().IsSeeding(RecordId("b1"))) << "books in the recycle bin do not seed";
    SelectOnly(panel->BookList(), {0});
    panel->SendCommand(ID_BOOK_DELETE);
    ASSERT_TRUE(WaitFor([&] { return panel->BookList()->GetItemCount() == 0; }, 20s, true));
    EXPECT_EQ(Book("b1", "id"), "");
    EXPECT_FALSE(FileExists(save + "回收站/b1.pdf"));
    EXPECT_FALSE(FileExists(save + "torrent/b1.torrent"));
}

// The book open in the reader stays open when it moves to another category: it is read
// from its new place, at the page it was on.
TEST_F(PanelTest, TheOpenBookFollowsItsFileWhenItMoves) {
    Open("", BookRecord("b1", "我的书架", true, true, ReadFile(s_site->DataFolder() + "/site/books/1001.pdf")));
    reader = std::make_unique<CReadWindowDlg>();
    reader->SetLibrary(lib);
    panel->SetReader(reader.get());
    ShowCategory("我的书架");
    SelectOnly(panel->BookList(), {0});
    panel->SendCommand(ID_BOOK_READ);
    ASSERT_TRUE(WaitFor([&] { return reader->PdfCtrl()->GetPageCount() == 12; }, 10s, true));
    reader->PdfCtrl()->GoToPage(5);
    const int page = reader->PdfCtrl()->GetCurrentPage();
    ASSERT_GE(page, 4);
    SelectOnly(panel->BookList(), {0});
    panel->SendCommand(ID_BOOK_TO_CATEGORY + 1);  // "小说传记"
    ASSERT_TRUE(WaitFor([&] { return panel->BookList()->GetItemCount() == 0; }, 20s, true));
    EXPECT_EQ(reader->m_filePath, save + "小说传记/b1.pdf");
    EXPECT_EQ(reader->m_bookId, "b1");
    ASSERT_TRUE(WaitFor([&] { return reader->PdfCtrl()->GetPageCount() == 12; }, 10s, true));
    EXPECT_EQ(reader->PdfCtrl()->GetCurrentPage(), page);
}

// A book whose files are missing is listed but not seeded; one whose files are there is.
TEST_F(PanelTest, BookWithMissingFilesIsListedButNotSeeded) {
    const std::string books =
        BookRecord("b1", "我的书架", true, true) + BookRecord("b2", "我的书架", true, true);
    std::filesystem::remove(save + "我的书架/b2.pdf");
    Open("", books);
    ShowCategory("我的书架");
    ASSERT_EQ(panel->BookList()->GetItemCount(), 2);
    EXPECT_TRUE(WaitFor([&] { return panel->Engine().IsSeeding(RecordId("b1")); }, 10s, true));
    EXPECT_FALSE(panel->Engine().IsSeeding(RecordId("b2")));
}

// The site addresses: a search for the hint itself searches for nothing; the book and
// comment pages take the selected row's book number; nothing opens from an empty list.
TEST_F(PanelTest, SearchBookAndCommentPages) {
    Open("", BookRecord("b7", "我的书架"));
    struct Case {
        const char* text;
        std::string url;
    } searches[] = {{"", s_site->Url("/search.php?keyword=")},
                    {"SEARCHHERE...", s_site->Url("/search.php?keyword=")},
                    {"灯塔", s_site->Url("/search.php?keyword=%E7%81%AF%E5%A1%94")}};
    for (const Case& c : searches) {
        dltest::OpenRecorder::Clear();
        panel->SetDlgItemString(IDC_DM_SEARCHBOX, c.text);
        panel->SendCommand(IDC_DM_SEARCH);
        ASSERT_TRUE(WaitFor([] { return !dltest::OpenRecorder::Calls().empty(); }, 5s));
        EXPECT_EQ(dltest::OpenRecorder::Calls(), std::vector<std::string>({c.url})) << c.text;
    }
    // The task list is empty: neither page opens.
    dltest::OpenRecorder::Clear();
    panel->SendCommand(IDC_DM_DETAIL);
    panel->SendCommand(IDC_DM_COMMENT);
    ShowCategory("我的书架");
    SelectOnly(panel->BookList(), {0});
    struct Page {
        int command;
        std::string url;
    } pages[] = {{IDC_DM_DETAIL, s_site->Url("/book/0/47_NDc=.html")},
                 {IDC_DM_COMMENT, s_site->Url("/comment.php?bID=47")},
                 {ID_BOOK_INFO, s_site->Url("/book/0/47_NDc=.html")}};
    for (const Page& p : pages) {
        panel->SendCommand(p.command);
        ASSERT_TRUE(WaitFor([] { return !dltest::OpenRecorder::Calls().empty(); }, 5s));
        EXPECT_EQ(dltest::OpenRecorder::Calls(), std::vector<std::string>({p.url})) << p.command;
        dltest::OpenRecorder::Clear();
    }
}

// Open folder: a running task's file and a shelf book are shown selected by the file
// manager; a stopped task opens the save folder; without a file manager the folder opens.
TEST_F(PanelTest, OpenFolderShowsTheItem) {
    Open("", BookRecord("b1", "我的书架"));
    std::filesystem::create_directories(dir / "src");
    WriteFile(dir / "src/run.bin", bttest::PatternBytes(600000, 5));
    bttest::MakeTorrentFile(dir / "src/run.bin", dir / "run.torrent", "");
    std::filesystem::create_directories(save + "其它类别");
    WriteFile(save + "其它类别/run.bin", std::string(1000, 'x'));  // a start of the content
    ASSERT_EQ(panel->StartTask("t1", dir / "run.torrent", "a", "跑", "其它类别", 1, "9"), 1);
    ASSERT_TRUE(dltest::SessionBus::StartFileManager());
    QSignalSpy shown(panel.get(), &CDownloadMngrDlg::folderShown);

    SelectOnly(panel->TaskList(), {0});
    panel->SendCommand(IDC_DM_OPENFOLDER);
    EXPECT_EQ(panel->LastFolderRequest(), (FolderRequest{save + "其它类别/run.bin", true}));
    ASSERT_TRUE(WaitFor([&] { return shown.count() == 1; }, 10s, true));
    EXPECT_EQ(shown.at(0).at(0).toString(), "dbus");
    ASSERT_EQ(dltest::SessionBus::FileManagerCalls().size(), 1u);
    EXPECT_EQ(dltest::SessionBus::FileManagerCalls()[0],
              "ShowItems " + QUrl::fromLocalFile(QString::fromStdString(save + "其它类别/run.bin"))
                                 .toString(QUrl::FullyEncoded)
                                 .toStdString());

    panel->SendCommand(ID_TASK_STOP);
    dltest::OpenRecorder::Clear();
    panel->SendCommand(ID_TASK_OPENFOLDER);
    EXPECT_EQ(panel->LastFolderRequest(), (FolderRequest{TrimTrailingSeparators(save), false}));
    ASSERT_TRUE(WaitFor([] { return !dltest::OpenRecorder::Calls().empty(); }, 5s));
    EXPECT_EQ(dltest::OpenRecorder::Calls(), std::vector<std::string>({TrimTrailingSeparators(save)}));

    ShowCategory("我的书架");
    SelectOnly(panel->BookList(), {0});
    panel->SendCommand(IDC_DM_OPENFOLDER);
    EXPECT_EQ(panel->LastFolderRequest(), (FolderRequest{save + "我的书架/b1.pdf", true}));
    ASSERT_TRUE(WaitFor([] { return dltest::SessionBus::FileManagerCalls().size() == 2; }, 10s, true));
    // Its answer too: one still on the way when the file manager goes fails over to the
    // folder, and would be counted below.
    ASSERT_TRUE(WaitFor([&] { return shown.count() == 3; }, 10s, true));

    // No file manager on the bus: the book's folder opens instead.
    dltest::SessionBus::StopFileManager();
    dltest::OpenRecorder::Clear();
    panel->SendCommand(IDC_DM_OPENFOLDER);
    ASSERT_TRUE(WaitFor([] { return !dltest::OpenRecorder::Calls().empty(); }, 30s, true));
    EXPECT_EQ(dltest::OpenRecorder::Calls(), std::vector<std::string>({save + "我的书架"}));
}

// The start, pause and delete buttons act on the task list's selection even while the
// shelf is shown.
TEST_F(PanelTest, TaskButtonsActOnTheHiddenTaskList) {
    Open("", "");
    std::filesystem::create_directories(dir / "src");
    WriteFile(dir / "src/p.bin", bttest::PatternBytes(300000, 6));
    bttest::MakeTorrentFile(dir / "src/p.bin", dir / "p.torrent", "");
    ASSERT_EQ(panel->StartTask("p", dir / "p.torrent", "a", "停", "其它类别", 1, "1"), 1);
    SelectOnly(panel->TaskList(), {0});
    ShowCategory("我的书架");
    panel->SendCommand(IDC_DM_PAUSE);
    EXPECT_EQ(panel->TaskList()->GetItemImage(0, TaskCol::kStatus), 4);
    panel->SendCommand(IDC_DM_START);
    EXPECT_EQ(panel->TaskList()->GetItemImage(0, TaskCol::kStatus), 0);
    panel->SendCommand(IDC_DM_DELETE);
    EXPECT_EQ(panel->TaskList()->GetItemCount(), 0);
    ASSERT_TRUE(WaitFor([&] { return Book("p", "type") == kRecycleBin; }, 20s, true));
}

// A deleted task whose content cannot reach the recycle bin keeps its data where it is;
// the book lands in the recycle bin pointing at it, and the user is told.
TEST_F(PanelTest, DeletedTaskWhoseContentCannotMoveKeepsIt) {
    Open("", "");
    std::filesystem::create_directories(dir / "src");
    WriteFile(dir / "src/k.bin", bttest::PatternBytes(300000, 8));
    bttest::MakeTorrentFile(dir / "src/k.bin", dir / "k.torrent", "");
    std::filesystem::create_directories(save + "其它类别");
    WriteFile(save + "其它类别/k.bin", std::string(5000, 'k'));
    ASSERT_EQ(panel->StartTask("k", dir / "k.torrent", "a", "留", "其它类别", 1, "1"), 1);
    ReadOnlyFolder locked(save + "回收站");
    ASSERT_TRUE(locked.ok);
    dltest::MessageBoxCatcher boxes;
    SelectOnly(panel->TaskList(), {0});
    panel->SendCommand(ID_TASK_DELETE);
    ASSERT_TRUE(WaitFor([&] { return !boxes.Texts().isEmpty(); }, 20s, true));
    EXPECT_NE(boxes.Texts()[0].toStdString().find(save + "其它类别/k.bin"), std::string::npos);
    EXPECT_EQ(Book("k", "type"), kRecycleBin);
    EXPECT_EQ(Book("k", "file"), save + "其它类别/k.bin");
    EXPECT_TRUE(FileExists(save + "其它类别/k.bin"));
}

}  // namespace
