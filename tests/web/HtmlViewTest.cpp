// Web views against a server the test runs: loading, the error page, hide-until-loaded,
// open-outside, failing sub-frames and the built-in pages.
#include <gtest/gtest.h>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include <QDesktopServices>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include "DemoSiteProcess.h"
#include "TestSupport.h"
#include "app/MainDlgIds.h"
#include "library_ui/DownSaveDlg.h"
#include "library_ui/DownloadMngrIds.h"
#include "settings/Settings.h"
#include "settings_ui/SettingsIds.h"
#include "share/ShareTemplates.h"
#include "web/HtmlView.h"
#include "web/QuickReadDlg.h"
#include "web/QuickReadIds.h"
#include "web/ResScheme.h"

using namespace std::chrono_literals;
using testsupport::WaitFor;

namespace {

// A small site on 127.0.0.1 in its own thread.
class Site {
public:
    Site() {
        m_server.Get("/a.html", [](const httplib::Request&, httplib::Response& r) {
            r.set_content(
                "<html><body><a id='l' href='/b.html'>b</a><p>page a</p>"
                "<a id='c' href='/c.html'>c</a> <a id='f' href='file:///etc/passwd'>f</a></body></html>",
                "text/html");
        });
        // Every 50 ms until told to stop, the page tries each way out it has: a new window and,
        // unless asked to stay, a navigation and a click it fakes; a link of each kind waits
        // for a real click.
        m_server.Get("/pushy.html", [](const httplib::Request&, httplib::Response& r) {
            r.set_content(
                "<html><body><a id='l' href='/b.html'>b</a> <a id='w' target='_blank' href='/w.html'>w</a>"
                "<script>window.tries = 0; window.stop = false;"
                "var stay = location.search.indexOf('stay') >= 0;"
                "var t = setInterval(function () {"
                "  if (window.stop) { clearInterval(t); return; }"
                "  window.tries++;"
                "  window.open('/popup' + tries + '.html');"
                "  if (stay) return;"
                "  location.href = '/away' + tries + '.html';"
                "  document.getElementById('l').click();"
                "}, 50);</script></body></html>",
                "text/html");
        });
        m_server.Get("/b.html", [](const httplib::Request&, httplib::Response& r) {
            r.set_content("<html><body>page b</body></html>", "text/html");
        });
        m_server.Get("/links.html", [](const httplib::Request&, httplib::Response& r) {
            r.set_content(
                "<html><body><p>links</p><a id='q' href='quvo://dl/5Lmm5ZCNfDp8QWJj/'>a</a>"
                "<a id='h' href='quvo://XyZ5Lmm5ZCN'>b</a>"
                "<a id='t' target='_blank' href='quvo://dl/VGFyZ2V0'>c</a></body></html>",
                "text/html");
        });
        m_server.Get("/frame.html", [this](const httplib::Request&, httplib::Response& r) {
            r.set_content("<html><body>outer<iframe src='http://127.0.0.1:" + std::to_string(m_deadPort) +
                              "/x.html'></iframe></body></html>",
                          "text/html");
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
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    int m_deadPort = testsupport::FreeTcpPort();

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

std::string DeadUrl() {
    return "http://127.0.0.1:" + std::to_string(testsupport::FreeTcpPort()) + "/page.html";
}

QString BodyText(CKXHtmlView& view) {
    QString text;
    bool done = false;
    view.page()->runJavaScript(QStringLiteral("document.body ? document.body.innerText : ''"),
                               [&](const QVariant& v) {
                                   text = v.toString();
                                   done = true;
                               });
    WaitFor([&] { return done; }, 10s, true);
    return text;
}

bool Settled(CKXHtmlView& v) { return v.IsLoaded() || v.IsFailed(); }

// Clicks the element with `id` as a user would: a mouse press and release on its centre.
bool ClickElement(CKXHtmlView& view, const QString& id) {
    QVariant rect;
    bool done = false;
    view.page()->runJavaScript(
        QStringLiteral("(function(){var r=document.getElementById('%1').getBoundingClientRect();"
                       "return [r.left+r.width/2, r.top+r.height/2];})()")
            .arg(id),
        [&](const QVariant& v) {
            rect = v;
            done = true;
        });
    // Waits are long: they end as soon as the page answers, and a page's renderer can be
    // slow to start while other tests load the machine.
    if (!WaitFor([&] { return done; }, 30s, true)) {
        ADD_FAILURE() << "the page did not answer where #" << id.toStdString() << " is";
        return false;
    }
    const QVariantList xy = rect.toList();
    if (xy.size() != 2) {
        ADD_FAILURE() << "no element #" << id.toStdString();
        return false;
    }
    QWidget* target = view.focusProxy() ? view.focusProxy() : &view;
    const QPoint at(qRound(xy[0].toDouble()), qRound(xy[1].toDouble()));
    // A freshly loaded page drops input until its first frame is up: move the mouse over
    // the element until the page has seen it move, then click.
    view.page()->runJavaScript(
        QStringLiteral("window.qvMoved=false;"
                       "document.addEventListener('mousemove',function(){window.qvMoved=true;});"));
    // Answers may come after this returns: they write to a flag that outlives it.
    auto moved = std::make_shared<bool>(false);
    int step = 0;
    const bool ready = WaitFor(
        [&] {
            QTest::mouseMove(target, at + QPoint(step++ % 2, 0));
            view.page()->runJavaScript(QStringLiteral("window.qvMoved === true"),
                                       [moved](const QVariant& v) { *moved = *moved || v.toBool(); });
            return *moved;
        },
        30s, true);
    if (!ready) {
        ADD_FAILURE() << "the page never saw the pointer over #" << id.toStdString();
        return false;
    }
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
    return true;
}

class DesktopProbe : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> seen;
public slots:
    void open(const QUrl& url) { seen.push_back(url); }
};

}  // namespace

TEST(HtmlView, LoadsAPageAndShowsItself) {
    Site site;
    QWidget host;
    host.resize(400, 300);
    CKXHtmlView view(&host, QRect(0, 0, 400, 300), BookShareIds::kHomeView);
    host.show();
    view.SetHideUntilLoaded(true);
    view.LoadPage(site.Url("/a.html"));
    EXPECT_TRUE(view.isHidden());  // nothing on display yet
    ASSERT_TRUE(WaitFor([&] { return view.IsLoaded(); }, 30s, true));
    EXPECT_TRUE(view.IsCompleted());
    EXPECT_FALSE(view.isHidden());
    EXPECT_TRUE(BodyText(view).contains("page a"));
    view.ShowPage(qv::ShowCmd::Hide);
    EXPECT_TRUE(view.isHidden());
    view.ShowPage(qv::ShowCmd::Normal);
    EXPECT_FALSE(view.isHidden());
}

// The client's views of one site share one renderer process. A view out of sight stops its timers and scripts
// once its page has loaded, and runs them again when shown.
TEST(HtmlView, ViewsOfOneSiteShareARendererAndHiddenPagesFreeze) {
    Site site;
    QWidget host;
    host.resize(600, 300);
    CKXHtmlView a(&host, QRect(0, 0, 300, 300), BookShareIds::kHomeView),
        b(&host, QRect(300, 0, 300, 300), IDC_DM_ADVIEW);
    host.show();
    a.LoadPage(site.Url("/a.html"));
    b.LoadPage(site.Url("/b.html"));
    ASSERT_TRUE(WaitFor([&] { return a.IsLoaded() && b.IsLoaded(); }, 60s, true));
    ASSERT_TRUE(WaitFor([&] { return a.page()->renderProcessPid() > 0 && b.page()->renderProcessPid() > 0; },
                        30s, true));
    EXPECT_EQ(a.page()->renderProcessPid(), b.page()->renderProcessPid());

    using State = QWebEnginePage::LifecycleState;
    EXPECT_EQ(b.page()->lifecycleState(), State::Active);
    b.ShowPage(qv::ShowCmd::Hide);
    EXPECT_EQ(b.page()->lifecycleState(), State::Frozen);
    EXPECT_EQ(a.page()->lifecycleState(), State::Active);
    host.hide();  // the window hidden to the tray takes its views along
    EXPECT_EQ(a.page()->lifecycleState(), State::Frozen);
    host.show();
    EXPECT_EQ(a.page()->lifecycleState(), State::Active);
    EXPECT_EQ(b.page()->lifecycleState(), State::Frozen);
    b.ShowPage(qv::ShowCmd::Normal);
    EXPECT_EQ(b.page()->lifecycleState(), State::Active);
    EXPECT_TRUE(BodyText(b).contains("page b"));  // its scripts run again
    // A hidden view still loads what it is sent to.
    b.ShowPage(qv::ShowCmd::Hide);
    b.LoadPage(site.Url("/a.html"));
    ASSERT_TRUE(WaitFor([&] { return b.IsLoaded(); }, 30s, true));
    EXPECT_EQ(b.page()->lifecycleState(), State::Frozen);
}

TEST(HtmlView, HideUntilLoadedStaysHiddenWithoutAServer) {
    QWidget host;
    CKXHtmlView view(&host, QRect(0, 0, 300, 40), MainDlgIds::kFooterView);
    host.show();
    view.SetHideUntilLoaded(true);
    const std::string dead = DeadUrl();
    view.LoadPage(dead);
    ASSERT_TRUE(WaitFor([&] { return view.IsFailed(); }, 30s, true));
    EXPECT_TRUE(view.isHidden());
    EXPECT_FALSE(view.IsLoaded());
    EXPECT_EQ(view.CurrentAddress(), dead);
    // Trying again without a server fails again, still hidden.
    view.ReloadIfFailed();
    EXPECT_FALSE(view.IsFailed());
    ASSERT_TRUE(WaitFor([&] { return view.IsFailed(); }, 30s, true));
    EXPECT_TRUE(view.isHidden());
}

TEST(HtmlView, ErrorPageReplacesAnUnreachablePage) {
    QWidget host;
    CKXHtmlView view(&host, QRect(0, 0, 500, 200), IDC_DM_ADVIEW);
    host.show();
    view.SetErrorPage(kResPage150);
    view.LoadPage(DeadUrl());
    ASSERT_TRUE(WaitFor([&] { return view.IsLoaded(); }, 30s, true));
    EXPECT_EQ(view.CurrentAddress(), kResPage150);
    EXPECT_FALSE(view.IsFailed());
    EXPECT_EQ(BodyText(view).trimmed(), QStringLiteral("可能网络故障，无法显示服务器最新信息！"));
}

// A frame is judged by what the engine itself loaded, with the page's cookies: a member's
// frame of the demo site stays (and is asked for once), whether the engine has the site's
// session or not (then it shows the site's own answer); a frame the engine cannot reach at all
// fails the view.
TEST(HtmlView, FramesAreJudgedByWhatTheEngineLoaded) {
    testsupport::DemoSiteProcess demo;
    ASSERT_TRUE(demo.ready());
    QWebEngineCookieStore* cookies = QWebEngineProfile::defaultProfile()->cookieStore();
    cookies->deleteAllCookies();
    const std::string dead = "http://127.0.0.1:" + std::to_string(testsupport::FreeTcpPort()) + "/x.html";
    const struct {
        const char* what;
        bool session;
        std::string frame;
        const char* frameText;  // what the frame shows; null when the view fails
    } cases[] = {
        {"no session", false, "/fault/members", "请先登录"},
        {"session", true, "/fault/members", "欢迎回来"},
        {"unreachable", true, dead, nullptr},
    };
    int memberHits = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget host;
        CKXHtmlView view(&host, QRect(0, 0, 500, 300), SysSettingIds::kAdViewId);
        host.show();
        view.SetErrorPage(kResPage150);
        if (c.session) {
            view.LoadPage(demo.Url("/fault/session"));  // the site sets its cookie in the engine
            ASSERT_TRUE(WaitFor([&] { return view.IsLoaded(); }, 30s, true));
        }
        const std::string framed = demo.Url("/fault/frame?src=" + c.frame);
        view.LoadPage(framed);
        if (!c.frameText) {
            ASSERT_TRUE(
                WaitFor([&] { return view.CurrentAddress() == kResPage150 && view.IsLoaded(); }, 30s, true));
            continue;
        }
        ASSERT_TRUE(WaitFor([&] { return view.IsLoaded(); }, 30s, true));
        // The frame's own text, read through the page once the frame is there.
        auto text = std::make_shared<QString>();
        ASSERT_TRUE(WaitFor(
            [&] {
                view.page()->runJavaScript(
                    QStringLiteral("(function(){var f=document.querySelector('iframe');"
                                   "var d=f&&f.contentDocument;return d&&d.body?d.body.innerText:'';})()"),
                    [text](const QVariant& v) { *text = v.toString(); });
                return text->contains(QString::fromUtf8(c.frameText));
            },
            30s, true))
            << text->toStdString();
        ++memberHits;
        std::string count;
        ASSERT_EQ(testsupport::SimpleGet(demo.Url("/fault/members?count"), &count), 200);
        EXPECT_EQ(count, std::to_string(memberHits));  // fetched once, by the engine
        EXPECT_EQ(view.CurrentAddress(), framed);
        EXPECT_TRUE(view.IsLoaded());
        EXPECT_FALSE(view.IsFailed());
        EXPECT_TRUE(BodyText(view).contains(QStringLiteral("外框")));
    }
    cookies->deleteAllCookies();
}

TEST(HtmlView, AFailingSubFrameFailsTheView) {
    Site site;
    QWidget host;
    CKXHtmlView view(&host, QRect(0, 0, 500, 200), ShareResIds::kAdView);
    host.show();
    view.SetErrorPage(kResPage150);
    view.LoadPage(site.Url("/frame.html"));
    ASSERT_TRUE(WaitFor([&] { return view.CurrentAddress() == kResPage150 && view.IsLoaded(); }, 30s, true));
    EXPECT_TRUE(BodyText(view).contains(QStringLiteral("可能网络故障")));
}

// The first page loads inside; a link the user clicks then opens in the browser and the
// view keeps its page. A click a script fakes, and a non-web address, go nowhere.
TEST(HtmlView, OpenOutsideSendsTheUsersClicksToTheBrowser) {
    Site site;
    std::vector<std::string> opened;
    CKXHtmlView::SetOutsideOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    QWidget host;
    CKXHtmlView view(&host, QRect(0, 0, 500, 200), CDownSaveDlg::kAdViewId);
    host.show();
    view.SetOpenOutside(true);
    view.LoadPage(site.Url("/a.html"));
    ASSERT_TRUE(WaitFor([&] { return view.IsCompleted(); }, 30s, true));
    EXPECT_TRUE(opened.empty());  // the first page loads inside
    ASSERT_TRUE(ClickElement(view, QStringLiteral("l")));
    ASSERT_TRUE(WaitFor([&] { return !opened.empty(); }, 20s, true));
    EXPECT_EQ(opened, std::vector<std::string>{site.Url("/b.html")});
    EXPECT_TRUE(BodyText(view).contains("page a"));  // the view keeps its page
    // A faked click, then a real one on a file link: neither goes out, as the next real
    // click, asked about after them, shows.
    opened.clear();
    view.page()->runJavaScript(QStringLiteral("document.getElementById('c').click()"));
    ASSERT_TRUE(ClickElement(view, QStringLiteral("f")));
    ASSERT_TRUE(ClickElement(view, QStringLiteral("l")));
    ASSERT_TRUE(WaitFor([&] { return !opened.empty(); }, 20s, true));
    EXPECT_EQ(opened, std::vector<std::string>{site.Url("/b.html")});
    EXPECT_TRUE(BodyText(view).contains("page a"));
    CKXHtmlView::SetOutsideOpener([](const std::string&) { return false; });
}

// A page that tries, on a timer, to open windows, to navigate and to fake clicks reaches the
// browser with none of it, in an open-outside view or not; a real click on a link that asks
// for a new window does.
TEST(HtmlView, OnlyTheUsersClicksReachTheBrowser) {
    Site site;
    std::vector<std::string> opened;
    CKXHtmlView::SetOutsideOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    for (bool openOutside : {true, false}) {
        SCOPED_TRACE(openOutside);
        opened.clear();
        QWidget host;
        CKXHtmlView view(&host, QRect(0, 0, 500, 200), CDownSaveDlg::kAdViewId);
        host.show();
        view.SetOpenOutside(openOutside);
        // A plain view would follow the page's own navigation: there it only opens windows.
        view.LoadPage(site.Url(openOutside ? "/pushy.html" : "/pushy.html?stay"));
        ASSERT_TRUE(WaitFor([&] { return view.IsCompleted(); }, 30s, true));
        // One question at a time: a flood of them would slow the page's own timer.
        auto tries = std::make_shared<int>(0);
        auto asking = std::make_shared<bool>(false);
        ASSERT_TRUE(WaitFor(
            [&] {
                if (!std::exchange(*asking, true)) {
                    view.page()->runJavaScript(QStringLiteral("window.tries"),
                                               [tries, asking](const QVariant& v) {
                                                   *tries = v.toInt();
                                                   *asking = false;
                                               });
                }
                return *tries >= 20;
            },
            30s, true));
        view.page()->runJavaScript(QStringLiteral("window.stop = true"));
        // Whatever the page asked before it stopped is answered before the click's window.
        ASSERT_TRUE(ClickElement(view, QStringLiteral("w")));
        ASSERT_TRUE(WaitFor([&] { return !opened.empty(); }, 20s, true));
        EXPECT_EQ(opened, std::vector<std::string>{site.Url("/w.html")});
        EXPECT_EQ(view.CurrentAddress(), site.Url(openOutside ? "/pushy.html" : "/pushy.html?stay"));
    }
    CKXHtmlView::SetOutsideOpener([](const std::string&) { return false; });
}

TEST(HtmlView, HeldNavigationsWaitHiddenUntilReleased) {
    Site site;
    QWidget host;
    host.show();
    CKXHtmlView::HoldNavigations();
    CKXHtmlView view(&host, QRect(0, 0, 300, 200), SysSettingIds::kAdViewId);
    view.LoadPage(site.Url("/a.html"));
    view.LoadPage(site.Url("/b.html"));  // only the latest one starts
    EXPECT_TRUE(view.isHidden());        // a shown view would start the engine
    WaitFor([] { return false; }, 300ms, true);
    EXPECT_FALSE(view.IsCompleted());
    CKXHtmlView::ReleaseNavigations();
    EXPECT_FALSE(view.isHidden());
    ASSERT_TRUE(WaitFor([&] { return view.IsLoaded(); }, 30s, true));
    EXPECT_TRUE(BodyText(view).contains("page b"));
}

TEST(ResScheme, ServesOnlyTheBuiltInPages) {
    QWidget host;
    CKXHtmlView view(&host, QRect(0, 0, 1000, 600), 1);
    host.show();
    view.LoadPage(kResPage148);
    ASSERT_TRUE(WaitFor([&] { return Settled(view); }, 30s, true));
    EXPECT_TRUE(view.IsLoaded());
    bool done = false;
    QString src;
    view.page()->runJavaScript(QStringLiteral("document.images.length ? document.images[0].src : ''"),
                               [&](const QVariant& v) {
                                   src = v.toString();
                                   done = true;
                               });
    ASSERT_TRUE(WaitFor([&] { return done; }, 10s, true));
    EXPECT_EQ(src, QStringLiteral("res://quorvia.exe/JPG/147"));
    for (const char* other :
         {"res://Quorvia.exe/149", "res://other.exe/148", "res://Quorvia.exe/../../etc/passwd"}) {
        view.LoadPage(other);
        ASSERT_TRUE(WaitFor([&] { return Settled(view); }, 30s, true)) << other;
        EXPECT_TRUE(view.IsFailed()) << other;
    }
}

TEST(QuickReadDlg, ButtonsOpenPagesOfTheSpeedReadingSite) {
    const std::string home = GetQuickReadUrl();
    EXPECT_EQ(CQuickReadDlg::ButtonAddress(QuickReadIds::kHomeButton), home);
    const std::string base = home.substr(0, home.find_last_of('/') + 1);
    EXPECT_EQ(CQuickReadDlg::ButtonAddress(QuickReadIds::kRegisterButton), base + "register.html");
    EXPECT_EQ(CQuickReadDlg::ButtonAddress(QuickReadIds::kCompetitionButton), base + "competition.html");
    EXPECT_EQ(CQuickReadDlg::ButtonAddress(QuickReadIds::kView), "");
}

// A "quvo://" link clicked in a view, in its own frame or a new window, reaches the link
// handler exactly as written (the payload may start in the host part, whose case an
// address would lose) and never an outside program; the view keeps its page.
TEST(HtmlView, SiteLinksGoToTheLinkHandlerOnly) {
    Site site;
    std::vector<std::string> handled, outside;
    CKXHtmlView::SetLinkHandler([&](const std::string& link) { handled.push_back(link); });
    CKXHtmlView::SetOutsideOpener([&](const std::string& url) {
        outside.push_back(url);
        return true;
    });
    // What the desktop would be asked to open.
    DesktopProbe desktop;
    QDesktopServices::setUrlHandler(QStringLiteral("quvo"), &desktop, "open");

    for (bool openOutside : {false, true}) {
        SCOPED_TRACE(openOutside);
        handled.clear();
        QWidget host;
        CKXHtmlView view(&host, QRect(0, 0, 500, 200), BookShareIds::kHomeView);
        view.SetOpenOutside(openOutside);
        host.show();
        view.LoadPage(site.Url("/links.html"));
        ASSERT_TRUE(WaitFor([&] { return view.IsCompleted(); }, 30s, true));
        const struct {
            const char* id;
            const char* link;
        } cases[] = {
            {"q", "quvo://dl/5Lmm5ZCNfDp8QWJj/"}, {"h", "quvo://XyZ5Lmm5ZCN"}, {"t", "quvo://dl/VGFyZ2V0"}};
        for (const auto& c : cases) {
            const auto reached = [&] {
                return std::find(handled.begin(), handled.end(), c.link) != handled.end();
            };
            // On a loaded machine the page can drop a click it has just shown the pointer
            // for: click again until the link arrives, exactly as written.
            bool landed = false;
            for (int attempt = 0; attempt < 4 && !landed; ++attempt) {
                ASSERT_TRUE(ClickElement(view, QString::fromLatin1(c.id))) << c.id;
                landed = WaitFor(reached, 5s, true);
            }
            EXPECT_TRUE(landed) << c.id;
            handled.clear();
        }
        EXPECT_TRUE(BodyText(view).contains("links"));
        EXPECT_EQ(view.CurrentAddress(), site.Url("/links.html"));
    }
    WaitFor([] { return false; }, 300ms, true);
    EXPECT_TRUE(outside.empty());
    EXPECT_TRUE(desktop.seen.empty());
    QDesktopServices::unsetUrlHandler(QStringLiteral("quvo"));
    CKXHtmlView::SetLinkHandler({});
    CKXHtmlView::SetOutsideOpener([](const std::string&) { return false; });
}

#include "HtmlViewTest.moc"
