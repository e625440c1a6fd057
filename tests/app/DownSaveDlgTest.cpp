// The torrent fetch and save dialog on its own, against the demo site: the bar and the
// confirm button, the category box, the fetch into the local path, cancel and the keys.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QTest>

#include "DemoSiteProcess.h"
#include "LinkTestSupport.h"
#include "MainDlgTestSupport.h"
#include "TestSupport.h"
#include "library/LibraryPaths.h"
#include "library_ui/DownSaveDlg.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "ui/KXComboBoxEx.h"
#include "ui/KXEdit.h"
#include "ui/SkinProgressCtrl.h"
#include "util/FileSystem.h"
#include "util/ResultCodes.h"
#include "web/HtmlView.h"

using namespace std::chrono_literals;
using apptest::Button;
using linktest::UiScript;
using testsupport::WaitFor;

namespace {

class TickDlg : public CDownSaveDlg {
public:
    using CDownSaveDlg::OnTimer;
    using CKXDialog::EnsureInitialised;
};

class DownSaveDlgTest : public testsupport::DemoSiteSuite<DownSaveDlgTest> {
protected:
    void SetUp() override {
        DemoSiteSuite::SetUp();
        TheIni().SetString(kConfigSection, "siteRoot", s_site->Root());
        TheIni().SetString(kConfigSection, "savePath", m_save.path());
    }
    std::string LocalPath(const std::string& name) const { return GetTorrentFolder() + name; }
    void Prepare(CDownSaveDlg& dlg, const std::string& url, const std::string& name) {
        dlg.SetBookName("静夜思");
        dlg.SetLinkText("quvo://dl/abc");
        dlg.SetTorrentUrl(url);
        dlg.SetLocalTorrentPath(LocalPath(name));
    }
    testsupport::TempDir m_save;
};

}  // namespace

// From position 0 the bar is full on the 34th tick; the 35th fills the edits, enables
// confirm and stops the timer. The rest of the layout is built as the template says.
TEST_F(DownSaveDlgTest, TheThirtyFifthTickEnablesConfirm) {
    TickDlg dlg;
    Prepare(dlg, s_site->Url("/bt/torrent/1001.torrent"), "1.torrent");
    dlg.EnsureInitialised();
    EXPECT_TRUE(dlg.HasTimer(CDownSaveDlg::kBarTimer));
    dlg.KillTimer(CDownSaveDlg::kBarTimer);  // the test ticks by hand

    EXPECT_EQ(dlg.size(), QSize(458, 312));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("悦卷阅读器"));
    EXPECT_EQ(dlg.ProgressBar()->geometry(), dlg.GetDlgItem(CDownSaveDlg::kBarMarker)->geometry());
    EXPECT_TRUE(dlg.GetDlgItem(CDownSaveDlg::kBarMarker)->isHidden());
    EXPECT_EQ(dlg.AdView()->geometry(), QRect(3, 25, 371, 71));
    EXPECT_TRUE(dlg.AdView()->IsOpenOutside());
    EXPECT_TRUE(dlg.AdView()->IsHideUntilLoaded());
    EXPECT_EQ(dlg.AdView()->CurrentAddress(), s_site->Url("/bt/dd_ad.htm"));
    EXPECT_EQ(dlg.Item<CKXEdit>(CDownSaveDlg::kBookEdit)->font().bold(), true);

    auto* box = dlg.Item<CKXComboBoxEx>(CDownSaveDlg::kCategoryBox);
    ASSERT_EQ(box->count(), 11);
    EXPECT_EQ(box->currentIndex(), 0);
    EXPECT_EQ(box->itemText(0), QStringLiteral("我的书架"));
    EXPECT_EQ(box->ItemIndent(0), 0);
    for (int i = 1; i < 11; ++i) {
        EXPECT_EQ(box->itemText(i).toStdString(), TenCategories()[i - 1]);
        EXPECT_EQ(box->ItemIndent(i), 1);
    }

    for (int tick = 1; tick <= 34; ++tick) {
        dlg.OnTimer(CDownSaveDlg::kBarTimer);
        EXPECT_EQ(dlg.ProgressBar()->GetPos(), std::min(100, 3 * tick)) << tick;
        EXPECT_FALSE(Button(&dlg, CDownSaveDlg::kConfirm)->isEnabled()) << tick;
    }
    EXPECT_EQ(dlg.GetDlgItemString(CDownSaveDlg::kBookEdit), "");
    dlg.OnTimer(CDownSaveDlg::kBarTimer);
    EXPECT_TRUE(Button(&dlg, CDownSaveDlg::kConfirm)->isEnabled());
    EXPECT_EQ(dlg.GetDlgItemString(CDownSaveDlg::kBookEdit), "静夜思");
    EXPECT_EQ(dlg.GetDlgItemString(CDownSaveDlg::kLinkEdit), "quvo://dl/abc静夜思.torrent");
}

// Confirm is impossible before the bar has filled (35 ticks of 100 ms; Qt may fire a
// coarse timer up to 5 % early). The category is the one chosen when confirm was
// pressed: a change during the fetch does not count. The body lands in the local path.
TEST_F(DownSaveDlgTest, ConfirmFetchesIntoTheLocalPathWithTheCategoryOfThatMoment) {
    CDownSaveDlg dlg;
    Prepare(dlg, s_site->Url("/fault/delay?ms=800&size=300"), "delayed.torrent");
    QElapsedTimer clock;
    qint64 enabledAt = -1;
    bool changedDuringFetch = false, adShown = false;
    UiScript script;
    script
        .Then([&] { return Button(&dlg, CDownSaveDlg::kConfirm)->isEnabled(); },
              [&] {
                  enabledAt = clock.elapsed();
                  // The strip has had its 3.5 seconds to load from the site.
                  adShown = dlg.AdView()->isVisible();
                  dlg.Item<CKXComboBoxEx>(CDownSaveDlg::kCategoryBox)->setCurrentIndex(2);  // 小说传记
                  Button(&dlg, CDownSaveDlg::kConfirm)->click();
                  EXPECT_FALSE(Button(&dlg, CDownSaveDlg::kConfirm)->isEnabled());
              })
        .Then([&] { return dlg.IsFetching(); },
              [&] {
                  dlg.Item<CKXComboBoxEx>(CDownSaveDlg::kCategoryBox)->setCurrentIndex(5);
                  changedDuringFetch = true;
              });
    script.Start();
    clock.start();
    EXPECT_EQ(dlg.DoModal(), qv::DialogResult::Ok);
    EXPECT_TRUE(adShown);
    EXPECT_TRUE(changedDuringFetch);
    EXPECT_GE(enabledAt, 3200);
    EXPECT_EQ(dlg.Category(), "小说传记");
    std::string body;
    ASSERT_EQ(testsupport::SimpleGet(s_site->Url("/fault/delay?ms=0&size=300"), &body), 200);
    EXPECT_EQ(testsupport::ReadFile(LocalPath("delayed.torrent")), body);
}

// Cancel during a fetch stops it at once: no file, no failure message afterwards.
TEST_F(DownSaveDlgTest, CancelDuringTheFetchStopsItAndLeavesNothing) {
    CDownSaveDlg dlg;
    Prepare(dlg, s_site->Url("/fault/slow?size=200000&chunk=1024&ms=50"), "slow.torrent");
    QElapsedTimer sinceCancel;
    UiScript script;
    script
        .Then([&] { return Button(&dlg, CDownSaveDlg::kConfirm)->isEnabled(); },
              [&] { Button(&dlg, CDownSaveDlg::kConfirm)->click(); })
        .Then([&] { return dlg.IsFetching(); },
              [&] {
                  sinceCancel.start();
                  Button(&dlg, CDownSaveDlg::kCancel)->click();
              });
    script.Start();
    EXPECT_EQ(dlg.DoModal(), qv::DialogResult::Cancel);
    EXPECT_LT(sinceCancel.elapsed(), 5000);
    EXPECT_FALSE(dlg.IsFetching());
    WaitFor([] { return linktest::OpenMessageBox() != nullptr; }, 500ms, true);
    EXPECT_EQ(linktest::OpenMessageBox(), nullptr);
    EXPECT_FALSE(FileExists(LocalPath("slow.torrent")));
}

// Enter does not end the dialog (only a fetched torrent does); Esc and the caption's
// close button cancel like the cancel button.
TEST_F(DownSaveDlgTest, OnlyAFetchedTorrentEndsTheDialogWithOk) {
    for (const char* how : {"escape", "close button"}) {
        SCOPED_TRACE(how);
        CDownSaveDlg dlg;
        Prepare(dlg, s_site->Url("/bt/torrent/1001.torrent"), "keys.torrent");
        bool stillOpenAfterEnter = false;
        UiScript script;
        script.Then([&] { return dlg.isVisible(); },
                    [&] {
                        QTest::keyClick(&dlg, Qt::Key_Return);
                        stillOpenAfterEnter = dlg.isVisible();
                        if (std::string(how) == "escape")
                            QTest::keyClick(&dlg, Qt::Key_Escape);
                        else
                            Button(&dlg, CCaptionDlg::kCloseId)->click();
                    });
        script.Start();
        EXPECT_EQ(dlg.DoModal(), qv::DialogResult::Cancel);
        EXPECT_TRUE(stillOpenAfterEnter);
        EXPECT_FALSE(FileExists(LocalPath("keys.torrent")));
    }
}

// A torrent address the dialog must not ask for (not the web's; this machine or the local
// network while the site is not there) ends like a failed fetch, with its own message:
// nothing is fetched, and confirm stays for the user to cancel.
TEST_F(DownSaveDlgTest, ARefusedAddressIsNeverAskedFor) {
    const std::string torrent = s_site->Url("/bt/torrent/1001.torrent");
    const struct {
        const char* siteRoot;  // null: the demo site's
        std::string url;
    } cases[] = {
        {nullptr, "ftp://127.0.0.1:" + std::to_string(s_site->port()) + "/bt/torrent/1001.torrent"},
        {nullptr, "file:///etc/passwd"},
        // A site elsewhere: the demo's own address is this machine. The strip's navigation is
        // held, so nothing asks for that site.
        {"http://www.quorvia.cn", torrent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        struct SiteElsewhere {
            explicit SiteElsewhere(const char* root) : on(root != nullptr) {
                if (!on) return;
                TheIni().SetString(kConfigSection, "siteRoot", root);
                CKXHtmlView::HoldNavigations();
            }
            ~SiteElsewhere() {
                if (!on) return;
                CKXHtmlView::ReleaseNavigations();
                TheIni().SetString(kConfigSection, "siteRoot", s_site->Root());
            }
            bool on;
        };
        const SiteElsewhere site(c.siteRoot);  // made before the dialog, gone after it
        CDownSaveDlg dlg;
        Prepare(dlg, c.url, "refused.torrent");
        std::string boxText;
        bool confirmAgain = false;
        UiScript script;
        // The message comes inside the click: the script's step must return first.
        script
            .Then(
                [&] { return Button(&dlg, CDownSaveDlg::kConfirm)->isEnabled(); },
                [&] { QTimer::singleShot(0, &dlg, [&] { Button(&dlg, CDownSaveDlg::kConfirm)->click(); }); })
            .Then([] { return linktest::OpenMessageBox() != nullptr; },
                  [&] {
                      boxText = linktest::OpenMessageBox()->text().toStdString();
                      EXPECT_FALSE(dlg.IsFetching());
                      linktest::OpenMessageBox()->button(QMessageBox::Ok)->click();
                  })
            .Then(
                [&] {
                    return !linktest::OpenMessageBox() && Button(&dlg, CDownSaveDlg::kConfirm)->isEnabled();
                },
                [&] {
                    confirmAgain = true;
                    Button(&dlg, CDownSaveDlg::kCancel)->click();
                });
        script.Start();
        EXPECT_EQ(dlg.DoModal(), qv::DialogResult::Cancel);
        EXPECT_TRUE(script.Done());
        EXPECT_EQ(boxText, CDownSaveDlg::kRefusedUrlText);
        EXPECT_TRUE(confirmAgain);
        EXPECT_FALSE(FileExists(LocalPath("refused.torrent")));
    }
}
