// The settings panel (112) driven by control id against the demo site: the four buttons
// and the centre, the update button handing a found version to its window with the
// start-download message, and the layout (resizing, both splitters, the 520-pixel rule).
#include <gtest/gtest.h>

#include <QTest>

#include "DemoSiteProcess.h"
#include "Tarpit.h"
#include "TestSupport.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "settings_ui/AdStripDlg.h"
#include "settings_ui/BaseSettingDlg.h"
#include "settings_ui/OptionDlg.h"
#include "settings_ui/SettingsIds.h"
#include "settings_ui/SysSettingDlg.h"
#include "ui/KXButtonImage.h"
#include "ui/KXSplitter.h"
#include "update/UpdateFlow.h"
#include "util/AppPath.h"
#include "util/FileSystem.h"
#include "web/HtmlView.h"

using namespace std::chrono_literals;
using testsupport::WaitFor;

namespace {

namespace S = SysSettingIds;

// Stands in for the main window: it owns an update flow, records its notices and the
// versions that the start-download message hands it.
class Host : public CKXDialog, public IUpdateFlowOwner, public IUpdateHost {
public:
    Host() : CKXDialog(0), m_flow(*this, *this) {}
    ~Host() override { m_flow.Stop(); }

    CUpdateFlow& UpdateFlow() override { return m_flow; }
    int ShowNotice(unsigned, const std::string& body) override {
        notices.push_back(body);
        return static_cast<int>(notices.size());
    }
    int UpdateNotice(int, unsigned, const std::string&) override { return 1; }
    bool NoticeExists(int) override { return false; }
    void RestartCheckTimer(unsigned) override {}

    std::vector<std::string> notices;
    std::vector<std::string> started;

protected:
    bool OnMessage(unsigned msg, std::uintptr_t w, std::intptr_t l, std::intptr_t& r) override {
        if (msg != kMsgStartDownload) return CKXDialog::OnMessage(msg, w, l, r);
        started.emplace_back(reinterpret_cast<const char*>(w));
        return true;
    }

private:
    CUpdateFlow m_flow;
};

class SysSettingDlgTest : public testsupport::DemoSiteSuite<SysSettingDlgTest> {
protected:
    void SetUp() override {
        DemoSiteSuite::SetUp();
        std::remove((CIOUti::GetAppPath() + "Setup.exe").c_str());
        TheIni().SetFileName(CIOUti::GetAppPath() + "conf.ini");
        TheIni().ReadIniFile();
        TheIni().SetString(kConfigSection, "siteRoot", s_site->Root());
        TheIni().SetString(kConfigSection, "setupVer", "0.0.0.0");
        host.resize(1000, 600);
        host.show();
        // As the container does: created and sized while hidden, shown later.
        panel = new CSysSettingDlg(&host);
        panel->Create(&host);
        panel->setGeometry(0, 0, 1000, 600);
        panel->SendMsg(kMsgSplitterMoved, 0, 0);
        panel->show();
    }
    bool Selected(int id) { return panel->Item<CKXButtonImage>(id)->IsSelected(); }
    // Which of the four buttons show their selected state.
    std::vector<int> SelectedButtons() {
        std::vector<int> out;
        for (int id : {S::kBaseButton, S::kOptionButton, S::kUpdateButton, S::kInfoButton})
            if (Selected(id)) out.push_back(id);
        return out;
    }

    Host host;
    CSysSettingDlg* panel = nullptr;
};

TEST_F(SysSettingDlgTest, ButtonsSwitchTheCentre) {
    // The panel starts with the basic page.
    EXPECT_TRUE(panel->BasePage()->isVisible());
    EXPECT_FALSE(panel->OptionPage()->isVisible());
    EXPECT_FALSE(panel->AccountView()->isVisible());
    EXPECT_EQ(SelectedButtons(), std::vector<int>{S::kBaseButton});
    EXPECT_EQ(panel->AdView()->CurrentAddress(), s_site->Url("/bt/option_ad.htm"));
    EXPECT_EQ(panel->AdStrip()->View()->CurrentAddress(), s_site->Url("/bt/ss_ad.htm"));

    panel->SendCommand(S::kOptionButton);
    EXPECT_FALSE(panel->BasePage()->isVisible());
    EXPECT_TRUE(panel->OptionPage()->isVisible());
    EXPECT_EQ(SelectedButtons(), std::vector<int>{S::kOptionButton});

    // The account page loads afresh at every click.
    CKXHtmlView* account = panel->AccountView();
    int loads = 0;
    QObject::connect(account, &CKXHtmlView::navigateComplete, [&](const QString& url) {
        if (url.contains("passport.php")) ++loads;
    });
    panel->SendCommand(S::kInfoButton);
    EXPECT_FALSE(panel->OptionPage()->isVisible());
    EXPECT_EQ(account->CurrentAddress(), s_site->Url("/passport.php?action=userinfo"));
    EXPECT_EQ(account->ErrorPage(), "res://Quorvia.exe/150");
    EXPECT_EQ(SelectedButtons(), std::vector<int>{S::kInfoButton});
    ASSERT_TRUE(WaitFor([&] { return loads == 1 && account->isVisible(); }, 30s, true));
    panel->SendCommand(S::kBaseButton);
    EXPECT_FALSE(account->isVisible());
    EXPECT_TRUE(panel->BasePage()->isVisible());
    panel->SendCommand(S::kInfoButton);
    EXPECT_TRUE(WaitFor([&] { return loads == 2; }, 30s, true));
}

TEST_F(SysSettingDlgTest, UpdateButtonHandsAFoundVersionToItsWindow) {
    panel->SendCommand(S::kOptionButton);
    panel->SendCommand(S::kUpdateButton);
    EXPECT_TRUE(panel->IsCheckingUpdate());
    EXPECT_FALSE(panel->GetDlgItem(S::kUpdateButton)->isEnabled()) << "one check at a time";
    ASSERT_TRUE(WaitFor([&] { return !panel->IsCheckingUpdate(); }, 20s, true));
    EXPECT_EQ(host.started, std::vector<std::string>{"1.0.0.2"});
    EXPECT_TRUE(host.notices.empty());
    // The centre stays as it was; only the update button is marked.
    EXPECT_TRUE(panel->OptionPage()->isVisible());
    EXPECT_FALSE(panel->BasePage()->isVisible());
    EXPECT_EQ(SelectedButtons(), std::vector<int>{S::kUpdateButton});
    EXPECT_TRUE(panel->GetDlgItem(S::kUpdateButton)->isEnabled());
}

TEST_F(SysSettingDlgTest, UpdateCheckThatFindsNothingSendsNothing) {
    // An installer of the server's version already lies there: offered, not downloaded.
    testsupport::WriteFile(CIOUti::GetAppPath() + "Setup.exe", "installer");
    TheIni().SetString(kConfigSection, "setupVer", "1.0.0.2");
    panel->SendCommand(S::kUpdateButton);
    ASSERT_TRUE(WaitFor([&] { return !panel->IsCheckingUpdate(); }, 20s, true));
    EXPECT_TRUE(host.started.empty());
    EXPECT_EQ(host.notices, std::vector<std::string>{kNoticeInstallerReady});

    // The site is unreachable.
    host.notices.clear();
    TheIni().SetString(kConfigSection, "siteRoot",
                       "http://127.0.0.1:" + std::to_string(testsupport::FreeTcpPort()));
    panel->SendCommand(S::kUpdateButton);
    ASSERT_TRUE(WaitFor([&] { return !panel->IsCheckingUpdate(); }, 20s, true));
    EXPECT_TRUE(host.started.empty());
    EXPECT_EQ(host.notices, std::vector<std::string>{kNoticeUnreachable});
    EXPECT_TRUE(panel->BasePage()->isVisible());
}

// The version file drips a byte a second: the panel, closed with its window meanwhile,
// goes at once, its check aborted long before the request's own deadline.
TEST_F(SysSettingDlgTest, ClosedWhileTheCheckWaitsGoesAtOnce) {
    testsupport::Tarpit tarpit;
    ASSERT_TRUE(tarpit.ready());
    TheIni().SetString(kConfigSection, "siteRoot", tarpit.Root());
    panel->SendCommand(S::kUpdateButton);
    ASSERT_TRUE(panel->IsCheckingUpdate());
    ASSERT_TRUE(WaitFor([&] { return tarpit.Requests("/bt/ver.txt") == 1; }, 10s, true));
    const auto start = std::chrono::steady_clock::now();
    delete panel;
    panel = nullptr;
    EXPECT_LT(std::chrono::steady_clock::now() - start, kTextRequestDeadline / 3);
    QCoreApplication::processEvents();
    EXPECT_TRUE(host.notices.empty());
    EXPECT_TRUE(host.started.empty());
}

TEST_F(SysSettingDlgTest, LayoutFollowsSizeAndSplitters) {
    CKXSplitterWndImage* left = panel->LeftSplitter();
    CKXSplitterWndImage* right = panel->RightSplitter();
    QWidget* base = panel->BasePage();
    const QWidget* baseButton = panel->GetDlgItem(S::kBaseButton);
    // Built at the template size (954 x 518), then grown to 1000 x 600 by the resizer.
    EXPECT_EQ(left->geometry(), QRect(baseButton->x() + baseButton->width(), 0, 6, 600 - 95));
    EXPECT_EQ(right->geometry(), QRect(1000 - 246, 0, 6, 600));
    EXPECT_EQ(panel->AdView()->geometry(), QRect(1000 - 240, 0, 240, 600));
    EXPECT_EQ(panel->AdStrip()->geometry(), QRect(0, 600 - 95, 1000 - 246, 95));
    EXPECT_EQ(panel->AdStrip()->View()->geometry(), QRect(0, 0, 1000 - 246, 95));

    // A wide centre holds the pages 520 pixels wide in the middle of the gap, 6 pixels off
    // each splitter at the least, also when the panel was sized while hidden.
    const int gapLeft = left->x() + 12, gap = right->x() - 6 - gapLeft;
    for (QWidget* page :
         {base, static_cast<QWidget*>(panel->OptionPage()), static_cast<QWidget*>(panel->AccountView())})
        EXPECT_EQ(page->geometry(), QRect(gapLeft + (gap - 520) / 2, 0, 520, 600 - 95));

    // A narrow panel: the pages fill the gap.
    panel->resize(700, 500);
    EXPECT_EQ(right->x(), 700 - 246);
    EXPECT_EQ(base->geometry(), QRect(left->x() + 12, 0, right->x() - 6 - left->x() - 12, 500 - 95));

    // Dragging the left splitter widens the button column; the pages follow the rule.
    panel->resize(1000, 600);
    const int leftPos = left->x() + 40;
    QTest::mousePress(left, Qt::LeftButton, {}, QPoint(2, 50));
    QMouseEvent move(QEvent::MouseMove, QPointF(42, 50), left->mapToGlobal(QPointF(42, 50)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(left, &move);
    QTest::mouseRelease(left, Qt::LeftButton, {}, QPoint(42, 50));
    EXPECT_EQ(left->x(), leftPos);
    for (int id : {S::kBaseButton, S::kOptionButton, S::kUpdateButton, S::kInfoButton})
        EXPECT_EQ(panel->GetDlgItem(id)->x() + panel->GetDlgItem(id)->width(), leftPos) << id;
    EXPECT_EQ(right->x(), 1000 - 246) << "the other splitter stays";
    const int gap2 = right->x() - 6 - (leftPos + 12);
    EXPECT_EQ(base->geometry(), QRect(leftPos + 12 + (gap2 - 520) / 2, 0, 520, 600 - 95));

    // Dragging the right splitter moves the ad column and the strip's edge.
    panel->SendMsg(kMsgSplitterMoved, 700, reinterpret_cast<std::intptr_t>(right));
    EXPECT_EQ(right->x(), 700);
    EXPECT_EQ(panel->AdView()->geometry(), QRect(706, 0, 1000 - 706, 600));
    EXPECT_EQ(panel->AdStrip()->width(), 700);
    EXPECT_EQ(base->width(), std::min(520, 700 - 6 - (leftPos + 12)));
}

}  // namespace
