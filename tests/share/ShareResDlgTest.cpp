// The share panel against a site the test runs: its children and modes, the upload page
// loaded afresh at every "share" click, the maker's fields across modes, the 560-pixel
// rule of the maker page between the splitters, help, the status strip, and the panel
// as the book-share container's page.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <httplib.h>

#include <atomic>
#include <thread>

#include <QMouseEvent>

#include "ShareTestSupport.h"
#include "TestSupport.h"
#include "app/AppServices.h"
#include "app/BookShareDlg.h"
#include "app/ProgramPages.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "share/ShareResDlg.h"
#include "share/ShareTemplates.h"
#include "ui/DialogTemplate.h"
#include "ui/KXButtonImage.h"
#include "ui/KXSplitter.h"
#include "web/HtmlView.h"

using namespace std::chrono_literals;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WaitFor;
using testsupport::WriteFile;

namespace {

namespace M = MakeTorrentIds;
namespace R = ShareResIds;

// The site's pages the panel shows, counting the upload page's loads.
class Site {
public:
    Site() {
        m_server.Get("/upload.php", [this](const httplib::Request&, httplib::Response& r) {
            ++uploads;
            r.set_content("<html><body>upload form</body></html>", "text/html");
        });
        m_server.Get("/bt/share_ad.htm", [](const httplib::Request&, httplib::Response& r) {
            r.set_content("<html><body>share ad</body></html>", "text/html");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // A stop before the thread listens would be lost, and the join would wait forever.
        EXPECT_TRUE(testsupport::WaitFor([this] { return m_server.is_running(); }, std::chrono::seconds(30)));
    }
    ~Site() {
        m_server.stop();
        m_thread.join();
    }
    std::string Root() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    std::atomic<int> uploads{0};

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

class SharePanel : public ::testing::Test {
protected:
    void SetUp() override {
        TheIni().SetString(kConfigSection, "siteRoot", site.Root());
        panel = new CShareResDlg();
        panel->Create(&host);
        panel->setGeometry(0, 0, 954, 518);
        panel->show();
        host.resize(954, 518);
        host.show();
    }
    QWidget* Control(int id) { return panel->GetDlgItem(id); }
    CKXButtonImage* Button(int id) { return panel->Item<CKXButtonImage>(id); }
    // Drags a splitter sideways by `dx` pixels, as the mouse does.
    void Drag(CKXSplitterWndImage* s, int dx) {
        const QPointF grab(2, 10);
        QMouseEvent press(QEvent::MouseButtonPress, grab, s->mapToGlobal(grab), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(s, &press);
        const QPointF to = grab + QPointF(dx, 0);
        QMouseEvent move(QEvent::MouseMove, to, s->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(s, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, to, s->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(s, &release);
    }
    // Where the 560 rule puts the maker page between the splitters.
    QRect ExpectedMakerRect() {
        const int gapLeft = panel->LeftSplitter()->geometry().right() + 1 + 6;
        const int gap = panel->RightSplitter()->x() - 6 - gapLeft;
        const QRect now = panel->MakerPage()->geometry();
        if (gap < 560) return QRect(gapLeft, now.y(), gap, now.height());
        return QRect(gapLeft + (gap - 560) / 2, now.y(), 560, now.height());
    }

    Site site;
    QWidget host;
    CShareResDlg* panel = nullptr;
};

// Publish mode at start: the maker page over the status strip with the welcome line, the
// upload view hidden, the ad column loaded, help at the top right.
TEST_F(SharePanel, StartsInPublishMode) {
    EXPECT_TRUE(panel->IsPublishMode());
    EXPECT_TRUE(panel->MakerPage()->isVisible());
    EXPECT_TRUE(panel->UploadView()->isHidden());
    EXPECT_TRUE(panel->UploadView()->IsHideUntilLoaded());
    EXPECT_TRUE(Button(R::kPublish)->IsSelected());
    EXPECT_FALSE(Button(R::kShare)->IsSelected());
    EXPECT_EQ(ControlId(panel->UploadView()), R::kUploadView);
    EXPECT_EQ(ControlId(panel->AdView()), R::kAdView);
    EXPECT_EQ(panel->GetDlgItemString(R::kWelcome), "欢迎与广大读者朋友共分享!");

    // Left splitter 6 wide right of "发布资源"; the centre below the title strip; the
    // ad column 246 wide with its splitter; the status strip under the maker page.
    const QRect left = panel->LeftSplitter()->geometry();
    EXPECT_EQ(left, QRect(Control(R::kPublish)->geometry().right() + 1, 0, 6, 518));
    const QRect right = panel->RightSplitter()->geometry();
    EXPECT_EQ(right, QRect(954 - 246, 0, 6, 518));
    EXPECT_EQ(panel->AdView()->geometry(), QRect(954 - 240, 26, 240, 518 - 26));
    EXPECT_EQ(panel->UploadView()->geometry(),
              QRect(left.right() + 1, 26, right.x() - left.right() - 1, 518 - 26));
    EXPECT_EQ(panel->MakerPage()->geometry(), ExpectedMakerRect());
    EXPECT_EQ(panel->MakerPage()->geometry().bottom() + 1, 518 - 24);
    EXPECT_EQ(panel->TitleRect(), QRect(left.right() + 1, 0, 954 - left.right() - 1, 26));
    EXPECT_EQ(panel->StatusRect(), QRect(left.right() + 1, 518 - 24, right.x() - left.right() - 1, 24));
    EXPECT_TRUE(panel->StatusRect().contains(Control(R::kWelcome)->geometry()));
    EXPECT_TRUE(Control(R::kWelcome)->isVisible());
    EXPECT_TRUE(panel->TitleRect().contains(Control(R::kHelp)->geometry()));

    ASSERT_TRUE(WaitFor([&] { return panel->AdView()->IsLoaded(); }, 30s, true));
    EXPECT_EQ(panel->AdView()->CurrentAddress(), site.Root() + "/bt/share_ad.htm");
    EXPECT_EQ(panel->AdView()->ErrorPage(), "res://Quorvia.exe/150");
}

// Every "share" click loads the upload page afresh; "publish" brings the maker back
// with its fields as they were.
TEST_F(SharePanel, ShareReloadsAndPublishKeepsTheFields) {
    CMakeTorrentDlg* maker = panel->MakerPage();
    const std::pair<int, std::string> fields[] = {{M::kSource, "/tmp/书.pdf"},
                                                  {M::kPieceSize, "512"},
                                                  {M::kTrackers, "a|b\nc"},
                                                  {M::kSavePath, "/tmp/书.pdf.torrent"},
                                                  {M::kRemark, "备注"}};
    for (const auto& [id, text] : fields) maker->SetDlgItemString(id, text);

    for (int click = 1; click <= 2; ++click) {
        Button(R::kShare)->click();
        EXPECT_FALSE(panel->IsPublishMode());
        EXPECT_TRUE(maker->isHidden());
        EXPECT_TRUE(Button(R::kShare)->IsSelected());
        EXPECT_FALSE(Button(R::kPublish)->IsSelected());
        ASSERT_TRUE(
            WaitFor([&] { return site.uploads == click && panel->UploadView()->IsLoaded(); }, 30s, true))
            << click;
        EXPECT_TRUE(panel->UploadView()->isVisible());
        EXPECT_EQ(panel->UploadView()->CurrentAddress(), site.Root() + "/upload.php");
        EXPECT_EQ(panel->UploadView()->ErrorPage(), "res://Quorvia.exe/150");
    }

    Button(R::kPublish)->click();
    EXPECT_TRUE(panel->IsPublishMode());
    EXPECT_TRUE(maker->isVisible());
    EXPECT_TRUE(panel->UploadView()->isHidden());
    EXPECT_EQ(panel->UploadView()->ShowCommand(), qv::ShowCmd::Hide);
    for (const auto& [id, text] : fields) EXPECT_EQ(maker->GetDlgItemString(id), text) << id;
}

// The maker page is 560 wide in the middle of a wider gap and fills a narrower one, 6
// pixels from each splitter, after a splitter is dragged or the panel resized.
TEST_F(SharePanel, MakerPageKeeps560InTheGap) {
    CMakeTorrentDlg* maker = panel->MakerPage();
    const struct {
        const char* what;
        int panelWidth;
        int leftDrag, rightDrag;
        bool narrow;
    } cases[] = {
        {"wide panel", 1400, 0, 0, false},
        {"right splitter dragged in", 1400, 0, -500, true},
        {"left splitter dragged out", 1400, 80, 0, true},
        {"right splitter dragged out", 1400, 0, 300, false},
        {"narrow panel", 800, 0, 0, true},
    };
    for (const auto& c : cases) {
        panel->resize(c.panelWidth, 518);
        if (c.leftDrag) Drag(panel->LeftSplitter(), c.leftDrag);
        if (c.rightDrag) Drag(panel->RightSplitter(), c.rightDrag);
        const QRect page = maker->geometry();
        EXPECT_EQ(page, ExpectedMakerRect()) << c.what;
        EXPECT_EQ(page.width() < 560, c.narrow) << c.what << " " << page.width();
        EXPECT_EQ(page.top(), 26) << c.what;
        // The status strip spans the centre; the upload view fills it.
        EXPECT_EQ(panel->StatusRect().left(), panel->LeftSplitter()->geometry().right() + 1) << c.what;
        EXPECT_EQ(panel->StatusRect().right() + 1, panel->RightSplitter()->x()) << c.what;
        EXPECT_EQ(panel->UploadView()->geometry().right() + 1, panel->RightSplitter()->x()) << c.what;
        EXPECT_EQ(panel->AdView()->geometry().left(), panel->RightSplitter()->geometry().right() + 1)
            << c.what;
    }
    // The left splitter takes the mode buttons and the welcome line along.
    const int before = panel->LeftSplitter()->x();
    Drag(panel->LeftSplitter(), -20);
    const int pos = panel->LeftSplitter()->x();
    EXPECT_EQ(pos, before - 20);
    EXPECT_EQ(Control(R::kPublish)->geometry().right() + 1, pos);
    EXPECT_EQ(Control(R::kShare)->geometry().right() + 1, pos);
    EXPECT_EQ(Control(R::kWelcome)->x(), pos + 6);
    EXPECT_EQ(panel->UploadView()->x(), pos + 6);
    EXPECT_EQ(panel->TitleRect().left(), pos + 6);
}

// Help opens the site's articles in the user's browser.
TEST_F(SharePanel, HelpOpensTheArticlesInTheBrowser) {
    TempDir dir;
    const std::string log = dir / "opened.txt";
    // A stand-in xdg-open first on PATH records what it is asked to open.
    WriteFile(dir / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log + "'\n");
    ::chmod((dir / "xdg-open").c_str(), 0755);
    const std::string oldPath = std::getenv("PATH");
    ::setenv("PATH", (dir.path() + ":" + oldPath).c_str(), 1);
    Button(R::kHelp)->click();
    EXPECT_TRUE(WaitFor([&] { return ReadFile(log) == site.Root() + "/article/index.html\n"; }, 10s));
    ::setenv("PATH", oldPath.c_str(), 1);
}

// The make's progress appears on the status strip under the page, beside the welcome line.
TEST_F(SharePanel, StatusStripShowsTheMake) {
    TempDir dir;
    WriteFile(dir / "big.bin", "");
    ASSERT_EQ(::truncate((dir / "big.bin").c_str(), 16LL << 30), 0);
    CMakeTorrentDlg* maker = panel->MakerPage();
    // The panel's own painting of the strip, without its child windows.
    auto strip = [&] {
        QImage image(panel->StatusRect().size(), QImage::Format_RGB32);
        panel->render(&image, QPoint(), QRegion(panel->StatusRect()), QWidget::DrawWindowBackground);
        return image;
    };
    const QImage idle = strip();
    maker->SetDlgItemString(M::kSource, dir / "big.bin");
    maker->SetDlgItemString(M::kSavePath, dir / "big.torrent");
    maker->Item<CKXButtonImage>(M::kMake)->click();
    ASSERT_TRUE(WaitFor([&] { return maker->StatusText().contains(QStringLiteral("已完成")); }, 60s, true));
    EXPECT_NE(strip(), idle);
    maker->Item<CKXButtonImage>(M::kCancel)->click();
    ASSERT_TRUE(WaitFor([&] { return !maker->IsMaking(); }, 60s, true));
}

// Start-up's registration makes this panel the container's share page; a resize of the
// container keeps the maker page's rule.
TEST(SharePanelInContainer, IsTheBookSharePage) {
    static AppServices services;  // the pages' factories keep it
    RegisterProgramPages(services);
    QWidget host;
    auto* container = new CBookShareDlg();
    container->Create(&host);
    container->setGeometry(0, 0, 1200, 600);
    container->show();
    host.resize(1200, 600);
    host.show();
    auto* panel = dynamic_cast<CShareResDlg*>(container->SharePage());
    ASSERT_NE(panel, nullptr);
    container->SendCommand(BookShareIds::kShareButton);
    EXPECT_TRUE(panel->isVisible());
    container->resize(1260, 640);
    EXPECT_EQ(panel->width(), 1260);
    EXPECT_EQ(panel->MakerPage()->width(), 560);
    const int gapLeft = panel->LeftSplitter()->geometry().right() + 7;
    const int gap = panel->RightSplitter()->x() - 6 - gapLeft;
    EXPECT_EQ(panel->MakerPage()->x(), gapLeft + (gap - 560) / 2);
    // The welcome line stays on the status strip.
    QWidget* welcome = panel->GetDlgItem(R::kWelcome);
    EXPECT_TRUE(panel->StatusRect().contains(welcome->geometry()))
        << welcome->geometry().y() << " " << panel->StatusRect().y();
    EXPECT_TRUE(welcome->isVisible());
}

}  // namespace
