// Link handling of the main window against the demo site: a link becomes a fetched
// .torrent and a task on the download page; links that do not carry four fields do
// nothing at all; the failure, cancel and "(n)" paths; a link while a dialog is open; the
// start-up link; a "下载阅读" link clicked in the home page.
#include <gtest/gtest.h>

#include <filesystem>

#include <QAbstractButton>
#include <QTest>
#include <QWebEnginePage>

#include "DemoSiteProcess.h"
#include "LinkTestSupport.h"
#include "MainDlgTestSupport.h"
#include "TestSupport.h"
#include "app/AppServices.h"
#include "app/BookShareDlg.h"
#include "app/MainDlg.h"
#include "app/MainDlgIds.h"
#include "library/DownloadTasks.h"
#include "library/LibraryPaths.h"
#include "library_ui/DownSaveDlg.h"
#include "library_ui/DownloadMngrIds.h"
#include "net/SiteLinks.h"
#include "platform/InstanceRequests.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "ui/KXComboBoxEx.h"
#include "util/FileSystem.h"
#include "util/ResultCodes.h"
#include "web/HtmlView.h"

using namespace std::chrono_literals;
using apptest::Button;
using apptest::Services;
using apptest::TestMainDlg;
using linktest::UiScript;
using testsupport::WaitFor;

namespace {

// Stands in for the download page: records what link handling asks of it. Made by
// the container, it offers itself where start-up's page would.
class ProbeDownloads : public CKXDialog, public IDownloadTasks {
public:
    struct Task {
        std::string id, torrentPath, author, bookName, type, bookID;
        int isNew;
    };
    ProbeDownloads() : CKXDialog(IDD_DOWNLOADMNGR) {
        last = this;
        Services().downloads = this;
    }
    ~ProbeDownloads() override {
        if (Services().downloads == this) Services().downloads = nullptr;
    }
    static inline ProbeDownloads* last = nullptr;
    std::vector<std::string> calls;
    std::vector<Task> tasks;

    void SelectDownloadingNode() override { calls.push_back("select"); }
    int StartTask(const std::string& id, const std::string& torrentPath, const std::string& author,
                  const std::string& bookName, const std::string& type, int isNew,
                  const std::string& bookID) override {
        calls.push_back("start");
        tasks.push_back({id, torrentPath, author, bookName, type, bookID, isNew});
        return 1;
    }
    void ReleaseAllDownloaders() override {}
};

CDownSaveDlg* OpenDialog() { return linktest::TopLevel<CDownSaveDlg>(); }
bool ConfirmReady() {
    QAbstractButton* b = Button(OpenDialog(), CDownSaveDlg::kConfirm);
    return b && b->isEnabled();
}

class LinkTest : public testsupport::DemoSiteSuite<LinkTest> {
protected:
    void SetUp() override {
        DemoSiteSuite::SetUp();
        TheIni().SetString(kConfigSection, "siteRoot", s_site->Root());
        TheIni().SetString(kConfigSection, "quickReadUrl", s_site->Url("/quickread/"));
        TheIni().SetString(kConfigSection, "savePath", m_save.path());
        TheIni().SetInt(kConfigSection, "directClose", 0);
        CBookShareDlg::RegisterPageFactory(IDD_DOWNLOADMNGR, [] { return new ProbeDownloads(); });
        std::string home;
        ASSERT_EQ(testsupport::SimpleGet(s_site->Url("/index.html"), &home), 200);
        m_links = linktest::DownloadLinks(home);
        ASSERT_GE(m_links.size(), 2u);
        ASSERT_TRUE(ParseLink(m_links[0], m_book));
    }
    void TearDown() override { testsupport::SimpleGet(s_site->Url("/demo/fault?clear=all")); }

    // The main window, initialised and then hidden to the tray.
    void StartHidden(TestMainDlg& dlg) {
        dlg.EnsureInitialised();
        dlg.show();
        dlg.SendCommand(CCaptionDlg::kCloseId);
        ASSERT_TRUE(dlg.isHidden());
        ASSERT_NE(ProbeDownloads::last, nullptr);
    }
    std::string TorrentFolder() const { return GetTorrentFolder(); }

    testsupport::TempDir m_save;
    std::vector<std::string> m_links;
    LinkFields m_book;
};

}  // namespace

// The story's main path, with the site's 404 on the first try: the failure message, the
// dialog stays, and a retry once the fault is cleared fetches the .torrent; then the
// download page shows, selects "正在下载" and gets the task with the link's fields.
TEST_F(LinkTest, ALinkBecomesATaskAfterAFailedFetchAndARetry) {
    TestMainDlg dlg;
    StartHidden(dlg);
    const std::string expectedPath = TorrentFolder() + SafeTorrentFileName(m_book.torrentUrl);
    bool mainShown = false;
    std::string dialogBook, dialogPath, boxText, boxCaption;
    bool stayedAfterFailure = false;
    UiScript script;
    script
        .Then(ConfirmReady,
              [&] {
                  mainShown = dlg.isVisible() && !dlg.isMinimized();
                  dialogBook = OpenDialog()->GetDlgItemString(CDownSaveDlg::kBookEdit);
                  dialogPath = OpenDialog()->LocalTorrentPath();
                  ASSERT_EQ(testsupport::SimpleGet(s_site->Url("/demo/fault?set=404")), 200);
                  OpenDialog()
                      ->Item<CKXComboBoxEx>(CDownSaveDlg::kCategoryBox)
                      ->setCurrentIndex(2);  // 小说传记
                  Button(OpenDialog(), CDownSaveDlg::kConfirm)->click();
              })
        .Then([] { return linktest::OpenMessageBox() != nullptr; },
              [&] {
                  QMessageBox* box = linktest::OpenMessageBox();
                  boxText = box->text().toStdString();
                  boxCaption = box->windowTitle().toStdString();
                  box->button(QMessageBox::Ok)->click();
              })
        .Then([] { return !linktest::OpenMessageBox() && ConfirmReady(); },
              [&] {
                  stayedAfterFailure = OpenDialog() != nullptr;
                  EXPECT_FALSE(FileExists(expectedPath));
                  ASSERT_EQ(testsupport::SimpleGet(s_site->Url("/demo/fault?clear=404")), 200);
                  Button(OpenDialog(), CDownSaveDlg::kConfirm)->click();
              });
    script.Start();
    dlg.HandleLink(m_links[0] + "/");  // a browser adds the slash

    ASSERT_TRUE(script.Done());
    EXPECT_TRUE(mainShown);
    EXPECT_EQ(dialogBook, m_book.bookName);
    EXPECT_EQ(dialogPath, expectedPath);
    EXPECT_EQ(boxText, "搜索种子文件失败，请稍候重试！");
    EXPECT_EQ(boxCaption, "test_link");
    EXPECT_TRUE(stayedAfterFailure);
    std::string torrent;
    ASSERT_EQ(testsupport::SimpleGet(m_book.torrentUrl, &torrent), 200);
    EXPECT_EQ(testsupport::ReadFile(expectedPath), torrent);

    EXPECT_EQ(dlg.Container()->CurrentPage(), BookShareIds::kDownloadButton);
    ProbeDownloads* page = ProbeDownloads::last;
    EXPECT_EQ(page->calls, (std::vector<std::string>{"select", "start"}));
    ASSERT_EQ(page->tasks.size(), 1u);
    const auto& t = page->tasks[0];
    EXPECT_FALSE(t.id.empty());
    EXPECT_EQ(t.id.find_first_not_of("-0123456789"), std::string::npos) << t.id;
    EXPECT_EQ(t.torrentPath, expectedPath);
    EXPECT_EQ(t.author, m_book.author);
    EXPECT_EQ(t.bookName, m_book.bookName);
    EXPECT_EQ(t.type, "小说传记");
    EXPECT_EQ(t.isNew, 1);
    EXPECT_EQ(t.bookID, m_book.bookId);
}

// Links without four usable fields: nothing happens, the hidden window stays hidden.
TEST_F(LinkTest, LinksWithoutFourFieldsDoNothingAtAll) {
    TestMainDlg dlg;
    StartHidden(dlg);
    const std::string url = m_book.torrentUrl;
    const std::string cases[] = {
        linktest::MakeLink({"书名", "作者", "123"}),      // three fields
        linktest::MakeLink({"", "作者", "123", url}),     // empty first field
        linktest::MakeLink({"书名", "", "123", url}),     // empty author
        linktest::MakeLink({"书名", "作者", "", url}),    // empty book number
        linktest::MakeLink({"书名", "作者", "123", ""}),  // empty torrent URL
        "quvo://dl/%%%%not-base64",                       // no base64
        "quvo://",                                        // nothing at all
        "/home/user/book.pdf",                            // a file, not a link
    };
    int dialogs = 0;
    UiScript watch;
    watch.Then([] { return OpenDialog() != nullptr; },
               [&] {
                   ++dialogs;
                   OpenDialog()->Cancel();
               });
    watch.Start();
    for (const std::string& link : cases) {
        dlg.HandleLink(link);
        QCoreApplication::processEvents();
        EXPECT_TRUE(dlg.isHidden()) << link;
    }
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(ProbeDownloads::last->calls.empty());
    EXPECT_EQ(dlg.Container()->CurrentPage(), BookShareIds::kHomeButton);
}

// The same book's torrent already present twice: the third copy is "(2)"; the two
// earlier files stay as they were.
TEST_F(LinkTest, ATorrentPresentTwiceIsFetchedAsTheSecondNumberedCopy) {
    const std::string name = SafeTorrentFileName(m_book.torrentUrl);
    const std::string stem = name.substr(0, name.rfind('.'));
    ASSERT_EQ(CreateDirectoryChain(TorrentFolder()), 0);
    testsupport::WriteFile(TorrentFolder() + name, "first");
    testsupport::WriteFile(TorrentFolder() + stem + "(1).torrent", "second");
    TestMainDlg dlg;
    StartHidden(dlg);
    UiScript script;
    script.Then(ConfirmReady, [] { Button(OpenDialog(), CDownSaveDlg::kConfirm)->click(); });
    script.Start();
    dlg.HandleLink(m_links[0]);
    ASSERT_EQ(ProbeDownloads::last->tasks.size(), 1u);
    const std::string third = TorrentFolder() + stem + "(2).torrent";
    EXPECT_EQ(ProbeDownloads::last->tasks[0].torrentPath, third);
    EXPECT_EQ(ProbeDownloads::last->tasks[0].type, "我的书架");
    EXPECT_GT(testsupport::ReadFile(third).size(), 100u);
    EXPECT_EQ(testsupport::ReadFile(TorrentFolder() + name), "first");
    EXPECT_EQ(testsupport::ReadFile(TorrentFolder() + stem + "(1).torrent"), "second");
}

// Cancel while the .torrent is coming: no task, the page is not switched, no file.
TEST_F(LinkTest, CancelDuringTheFetchStartsNoTask) {
    TestMainDlg dlg;
    StartHidden(dlg);
    const std::string link = linktest::MakeLink({m_book.bookName, m_book.author, m_book.bookId,
                                                 s_site->Url("/fault/slow?size=200000&chunk=1024&ms=50")});
    UiScript script;
    script.Then(ConfirmReady, [] { Button(OpenDialog(), CDownSaveDlg::kConfirm)->click(); })
        .Then([] { return OpenDialog() && OpenDialog()->IsFetching(); },
              [] { Button(OpenDialog(), CDownSaveDlg::kCancel)->click(); });
    script.Start();
    dlg.HandleLink(link);
    ASSERT_TRUE(script.Done());
    EXPECT_TRUE(ProbeDownloads::last->calls.empty());
    EXPECT_EQ(dlg.Container()->CurrentPage(), BookShareIds::kHomeButton);
    std::error_code ec;
    EXPECT_TRUE(!std::filesystem::exists(TorrentFolder()) || std::filesystem::is_empty(TorrentFolder(), ec));
}

// Links that come while a dialog is open, from a page asking every 20 ms and from a second
// instance, never open a second one: the second instance's call returns at once, the open
// dialog's own link is dropped, only the newest link waits, and its dialog opens once the
// first has closed. Then nothing waits any more.
TEST_F(LinkTest, LinksWhileADialogIsOpenGetOneDialogAtATime) {
    TestMainDlg dlg;
    StartHidden(dlg);
    std::vector<std::string> burst;
    for (int i = 0; i < 8; ++i)
        burst.push_back(linktest::MakeLink(
            {"第" + std::to_string(i) + "本", m_book.author, m_book.bookId, m_book.torrentUrl}));
    std::size_t mostDialogs = 0;
    QTimer watch;  // fires inside every dialog's loop too
    QObject::connect(&watch, &QTimer::timeout, [&] {
        mostDialogs = std::max(mostDialogs, linktest::TopLevels<CDownSaveDlg>().size());
    });
    watch.start(5);
    QPointer<CDownSaveDlg> first;
    std::size_t sent = 0;
    QTimer page;
    QObject::connect(&page, &QTimer::timeout, [&] {
        if (sent < burst.size()) dlg.HandleLink(burst[sent++]);
    });
    std::string secondBook;
    UiScript script;
    script
        .Then([] { return OpenDialog() != nullptr; },
              [&] {
                  first = OpenDialog();
                  dlg.OnCopyData(kCopyDataLink, burst[0] + std::string(1, '\0'));
                  dlg.HandleLink(m_links[0]);
                  page.start(20);
              })
        .Then([&] { return sent == burst.size(); },
              [&] {
                  page.stop();
                  EXPECT_EQ(OpenDialog(), first);
                  Button(first, CDownSaveDlg::kCancel)->click();
              })
        .Then([&] { return !first && ConfirmReady(); },
              [&] {
                  secondBook = OpenDialog()->GetDlgItemString(CDownSaveDlg::kBookEdit);
                  Button(OpenDialog(), CDownSaveDlg::kConfirm)->click();
              });
    script.Start();
    dlg.HandleLink(m_links[0]);
    ASSERT_TRUE(WaitFor([&] { return script.Done() && !ProbeDownloads::last->tasks.empty(); }, 60s, true));
    bool turned = false;
    QTimer::singleShot(0, [&] { turned = true; });
    ASSERT_TRUE(WaitFor([&] { return turned; }, 10s, true));
    EXPECT_EQ(OpenDialog(), nullptr);
    EXPECT_EQ(mostDialogs, 1u);
    EXPECT_EQ(secondBook, "第7本");
    ASSERT_EQ(ProbeDownloads::last->tasks.size(), 1u);
    EXPECT_EQ(ProbeDownloads::last->tasks[0].bookName, "第7本");
}

// Two links for one torrent file, the second while the first one's dialog is open: each task
// gets a .torrent of its own; the second fetch never replaces the first one's file.
TEST_F(LinkTest, TwoLinksForOneTorrentFileGetAFileEach) {
    TestMainDlg dlg;
    StartHidden(dlg);
    const std::string again = linktest::MakeLink({"又一本", m_book.author, m_book.bookId, m_book.torrentUrl});
    QPointer<CDownSaveDlg> first;
    UiScript script;
    script
        .Then(ConfirmReady,
              [&] {
                  first = OpenDialog();
                  QTimer::singleShot(0, &dlg, [&] { dlg.HandleLink(again); });
                  Button(first, CDownSaveDlg::kConfirm)->click();
              })
        .Then(
            [&] {
                for (CDownSaveDlg* d : linktest::TopLevels<CDownSaveDlg>()) {
                    if (d != first && Button(d, CDownSaveDlg::kConfirm)->isEnabled()) return true;
                }
                return false;
            },
            [&] {
                for (CDownSaveDlg* d : linktest::TopLevels<CDownSaveDlg>()) {
                    if (d != first) Button(d, CDownSaveDlg::kConfirm)->click();
                }
            });
    script.Start();
    dlg.HandleLink(m_links[0]);
    ASSERT_TRUE(WaitFor([&] { return ProbeDownloads::last->tasks.size() == 2; }, 60s, true));
    ASSERT_TRUE(script.Done());
    const auto& tasks = ProbeDownloads::last->tasks;
    EXPECT_NE(tasks[0].torrentPath, tasks[1].torrentPath);
    std::string torrent;
    ASSERT_EQ(testsupport::SimpleGet(m_book.torrentUrl, &torrent), 200);
    for (const auto& t : tasks) EXPECT_EQ(testsupport::ReadFile(t.torrentPath), torrent) << t.torrentPath;
}

// A .torrent name that a task of the library still names is not handed out again, even when
// its file is gone: the link's fetch takes the next "(n)" name.
TEST_F(LinkTest, ANameATaskHoldsIsNotHandedOutAgain) {
    CLibrary& library = Services().library;
    ASSERT_NE(library.Open(m_save.path() + "/download.xml").status, LibraryOpenStatus::kCannotCreate);
    struct CloseAtEnd {
        CLibrary& library;
        ~CloseAtEnd() { library.Close(); }
    } closeAtEnd{library};
    const std::string name = SafeTorrentFileName(m_book.torrentUrl);
    const std::string held = TorrentFolder() + name;
    library.AddTaskRecord("1", held, "别的书", "9", "某人", "我的书架", TaskFigures{});
    ASSERT_FALSE(FileExists(held));
    TestMainDlg dlg;
    StartHidden(dlg);
    std::string path;
    UiScript script;
    script.Then([] { return OpenDialog() != nullptr; },
                [&] {
                    path = OpenDialog()->LocalTorrentPath();
                    OpenDialog()->Cancel();
                });
    script.Start();
    dlg.HandleLink(m_links[0]);
    ASSERT_TRUE(script.Done());
    EXPECT_EQ(path, TorrentFolder() + name.substr(0, name.rfind('.')) + "(1).torrent");
}

// The start-up link of a first instance is handled once the window runs; the exit
// command while its dialog is open ends the dialog and the program.
TEST_F(LinkTest, TheStartUpLinkIsHandledOnceAfterInitialisation) {
    TestMainDlg dlg;
    dlg.SetPendingLink(m_links[0]);
    int dialogsSeen = 0;
    std::string pendingWhileOpen = "unset";
    UiScript script;
    script.Then([] { return OpenDialog() != nullptr; },
                [&] {
                    ++dialogsSeen;
                    pendingWhileOpen = dlg.PendingLink();
                    dlg.OnInstanceCommand(kCmdExitApp);  // as "quorvia install" asks
                });
    script.Start();
    EXPECT_EQ(dlg.DoModal(), qv::DialogResult::Ok);
    EXPECT_EQ(dialogsSeen, 1);
    EXPECT_EQ(pendingWhileOpen, "");
    EXPECT_EQ(OpenDialog(), nullptr);
    EXPECT_TRUE(ProbeDownloads::last->calls.empty());
}

// A "下载阅读" link clicked in the home page goes to the link handling directly.
TEST_F(LinkTest, ADownloadLinkClickedInTheHomePageOpensTheDialog) {
    std::vector<QUrl> outside;
    CKXHtmlView::SetOutsideOpener([&](const std::string& url) {
        outside.emplace_back(QString::fromStdString(url));
        return true;
    });
    TestMainDlg dlg;
    dlg.EnsureInitialised();
    dlg.show();
    CKXHtmlView* home = dlg.Container()->HomeView();
    ASSERT_TRUE(WaitFor([&] { return home->IsLoaded(); }, 60s, true));
    std::string book;
    UiScript script;
    script.Then(ConfirmReady, [&] {
        book = OpenDialog()->GetDlgItemString(CDownSaveDlg::kBookEdit);
        Button(OpenDialog(), CDownSaveDlg::kCancel)->click();
    });
    script.Start();
    ASSERT_TRUE(linktest::ClickElement(*home, QStringLiteral("a.download")));
    ASSERT_TRUE(WaitFor([&] { return script.Done(); }, 30s, true));
    EXPECT_EQ(book, m_book.bookName);
    EXPECT_TRUE(outside.empty());
    EXPECT_EQ(home->CurrentAddress(), s_site->Url("/index.html"));
    CKXHtmlView::SetOutsideOpener([](const std::string&) { return false; });
}

namespace {

class ShownFetchDlg : public CDownSaveDlg {
public:
    using CKXDialog::EnsureInitialised;
};

// Where a strip's text and box lie in its view, in CSS pixels: text left, top, right,
// bottom, box left, top, right, bottom, then the view's width and height. Empty until known.
std::vector<double> StripGeometry(CKXHtmlView& view) {
    auto result = std::make_shared<std::vector<double>>();
    auto done = std::make_shared<bool>(false);
    view.page()->runJavaScript(
        QStringLiteral("(function(){var a=document.querySelector('.ad');if(!a)return [];"
                       "var r=document.createRange();r.selectNodeContents(a);var t=r.getBoundingClientRect();"
                       "var b=a.getBoundingClientRect();return [t.left,t.top,t.right,t.bottom,"
                       "b.left,b.top,b.right,b.bottom,innerWidth,innerHeight];})()"),
        [result, done](const QVariant& v) {
            for (const QVariant& x : v.toList()) result->push_back(x.toDouble());
            *done = true;
        });
    WaitFor([&] { return *done; }, 10s, true);
    return *result;
}

}  // namespace

// The site's strips fit the views that show them: the footer strip (21 pixels high) and
// the fetch dialog's strip show their whole text and fill their views.
TEST_F(LinkTest, AdStripsFitTheirViews) {
    TestMainDlg dlg;
    dlg.EnsureInitialised();
    dlg.show();
    ShownFetchDlg fetch;
    fetch.EnsureInitialised();
    fetch.show();
    struct Case {
        const char* what;
        CKXHtmlView* view;
    } cases[] = {{"footer", dlg.FooterView()}, {"fetch dialog", fetch.AdView()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WaitFor([&] { return c.view->IsLoaded() && c.view->isVisible(); }, 60s, true));
        std::vector<double> g;
        const auto fits = [&] {
            g = StripGeometry(*c.view);
            if (g.size() != 10 || g[8] != c.view->width() || g[9] != c.view->height()) return false;
            const double w = g[8], h = g[9];
            const bool textInside =
                g[0] >= 0 && g[1] >= 0 && g[2] <= w && g[3] <= h && g[2] > g[0] && g[3] > g[1];
            const bool boxFills = g[4] == 0 && g[5] == 0 && g[6] == w && g[7] == h;
            return textInside && boxFills;
        };
        EXPECT_TRUE(WaitFor(fits, 20s, true))
            << testing::PrintToString(g) << " in a view of " << c.view->width() << "x" << c.view->height();
    }
    EXPECT_EQ(dlg.FooterView()->height(), 21);
}
