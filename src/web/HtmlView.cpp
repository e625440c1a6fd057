#include "web/HtmlView.h"

#include <chrono>
#include <utility>
#include <vector>

#include <QApplication>
#include <QChildEvent>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include "ui/DialogTemplate.h"
#include "util/Browser.h"
#include "util/Log.h"
#include "util/RateLimiter.h"
#include "web/ResScheme.h"

namespace {
CKXHtmlView::OutsideOpener& Opener() {
    static CKXHtmlView::OutsideOpener opener = [](const std::string& url) { return OpenInBrowser(url); };
    return opener;
}

// Pages sent to the user's browser, at most, in any second, from all views together.
constexpr std::size_t kOutsidePerSecond = 3;
// A navigation counts as the user's when it comes this soon after a press of a button or a
// key in the view: the engine asks about a click's navigation well within it, even on a
// busy machine.
constexpr qint64 kUserActionMs = 2000;

CRateLimiter& OutsideLimit() {
    static CRateLimiter limit(kOutsidePerSecond, std::chrono::seconds(1));
    return limit;
}

CKXHtmlView::LinkHandler& TheLinkHandler() {
    static CKXHtmlView::LinkHandler handler;
    return handler;
}

bool IsSiteLink(const QUrl& url) {
    return url.scheme().compare(QLatin1String("quvo"), Qt::CaseInsensitive) == 0;
}

// A parsed address loses the case of its host part, yet a link's payload may begin
// right after "quvo://". So a click on a site link is taken from the page as written:
// the script below hands the raw href over as the path of a "quvo:" address. It listens
// last, after the page's own handlers, and leaves clicks the page has cancelled alone.
constexpr char kRawLinkScript[] = R"JS(
window.addEventListener('click', function (e) {
    if (e.defaultPrevented || e.button !== 0) return;
    var a = e.target && e.target.closest ? e.target.closest('a[href]') : null;
    if (!a) return;
    var href = (a.getAttribute('href') || '').trim();
    if (!/^quvo:\/\//i.test(href)) return;
    e.preventDefault();
    window.location.href = 'quvo:' + encodeURIComponent(href);
}, false);
)JS";

void AddRawLinkScript(QWebEnginePage* page) {
    QWebEngineScript script;
    script.setName(QStringLiteral("quorvia-site-links"));
    script.setSourceCode(QString::fromUtf8(kRawLinkScript));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(true);
    page->scripts().insert(script);
}

// A sub-frame the engine cannot load shows the engine's own error page, in which our
// scripts run too: it says so on the console with a word no page knows, so no page can
// pretend it (the engine reports only the main frame's loading).
const QString& FrameFailedWord() {
    static const QString word = [] {
        QString w = QStringLiteral("quorvia-frame-failed-");
        for (int i = 0; i < 4; ++i) w += QString::number(QRandomGenerator::system()->generate(), 16);
        return w;
    }();
    return word;
}

void AddFrameCheckScript(QWebEnginePage* page) {
    QWebEngineScript script;
    script.setName(QStringLiteral("quorvia-frame-check"));
    script.setSourceCode(
        QStringLiteral(
            "if (window !== window.top && location.protocol === 'chrome-error:') console.error('%1');")
            .arg(FrameFailedWord()));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(true);
    page->scripts().insert(script);
}

// The link as the page wrote it: the raw href the script passed, else the address.
std::string SiteLinkText(const QUrl& url) {
    if (url.host().isEmpty()) {
        const QString raw = url.path(QUrl::FullyDecoded);
        if (raw.startsWith(QLatin1String("quvo://"), Qt::CaseInsensitive)) return raw.toStdString();
    }
    return url.toString(QUrl::FullyEncoded).toStdString();
}

// The handler may run a modal dialog: it never runs inside the web engine's callback.
void PassSiteLink(const QUrl& url) {
    const std::string link = SiteLinkText(url);
    QTimer::singleShot(0, qApp, [link] {
        if (TheLinkHandler()) TheLinkHandler()(link);
    });
}

bool SameAddress(const QUrl& a, const std::string& b) {
    return a.adjusted(QUrl::NormalizePathSegments) ==
           QUrl(QString::fromStdString(b)).adjusted(QUrl::NormalizePathSegments);
}
}  // namespace

// The page reports navigations and their outcome to its view.
class CKXWebPage : public QWebEnginePage {
public:
    CKXWebPage(QWebEngineProfile* profile, CKXHtmlView* view) : QWebEnginePage(profile, view), m_view(view) {
        connect(this, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
            if (!m_view) return;
            if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
                m_view->OnNavigateStarted();
            else if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus)
                m_view->OnNavigateComplete(info.url());
            else if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
                m_view->OnNavigateError(info.url());
        });
        connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& req) {
            if (m_view) m_view->OnNewWindow(req.requestedUrl(), req.isUserInitiated());
        });
    }
    void Detach() { m_view = nullptr; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        const bool byClick = type == NavigationTypeLinkClicked || type == NavigationTypeFormSubmitted;
        return m_view ? m_view->OnBeforeNavigate(url, byClick, isMainFrame) : false;
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override {
        if (message == FrameFailedWord()) {
            if (m_view) m_view->OnFrameFailed();
            return;
        }
        QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
    }

private:
    CKXHtmlView* m_view;
};

void CKXHtmlView::SetOutsideOpener(OutsideOpener opener) { Opener() = std::move(opener); }

void CKXHtmlView::SetLinkHandler(LinkHandler handler) { TheLinkHandler() = std::move(handler); }

CKXHtmlView::CKXHtmlView(QWidget* owner, const QRect& rect, int id) : QWebEngineView(owner) {
    setContextMenuPolicy(Qt::NoContextMenu);
    setAttribute(Qt::WA_OpaquePaintEvent);
    SetControlId(this, id);
    setGeometry(rect);
    ApplyVisibility();
}

CKXHtmlView::~CKXHtmlView() {
    // The page outlives this part of the view; it must stop reporting to it.
    if (m_pageReady) {
        if (auto* p = dynamic_cast<CKXWebPage*>(page())) p->Detach();
    }
}

void CKXHtmlView::SetHideUntilLoaded(bool on) {
    m_hideUntilLoaded = on;
    ApplyVisibility();
}

namespace {
bool g_holding = false;
std::vector<QPointer<CKXHtmlView>>& Held() {
    static std::vector<QPointer<CKXHtmlView>> views;
    return views;
}
}  // namespace

void CKXHtmlView::HoldNavigations() { g_holding = true; }

void CKXHtmlView::ReleaseNavigations() {
    g_holding = false;
    auto views = std::move(Held());
    Held().clear();
    for (const auto& v : views) {
        if (!v) continue;
        v->m_held = false;
        if (!v->m_heldAddress.empty()) v->Navigate(std::exchange(v->m_heldAddress, std::string()));
        v->ApplyVisibility();
    }
}

void CKXHtmlView::EnsurePage() {
    if (m_pageReady) return;
    m_pageReady = true;
    QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
    InstallResSchemeHandler(profile);
    auto* page = new CKXWebPage(profile, this);
    AddRawLinkScript(page);
    AddFrameCheckScript(page);
    setPage(page);
}

void CKXHtmlView::Navigate(const std::string& address) {
    if (g_holding) {
        Hold();
        m_heldAddress = address;
        return;
    }
    EnsurePage();
    m_awaitingStart = true;
    page()->setLifecycleState(QWebEnginePage::LifecycleState::Active);  // a frozen page loads nothing
    load(QUrl(QString::fromStdString(address)));
}

void CKXHtmlView::UpdateLifecycle() {
    if (!m_pageReady) return;
    // A view hidden until its page has loaded must go on loading meanwhile.
    const bool freeze = !isVisible() && m_loaded;
    page()->setLifecycleState(freeze ? QWebEnginePage::LifecycleState::Frozen
                                     : QWebEnginePage::LifecycleState::Active);
}

void CKXHtmlView::showEvent(QShowEvent* e) {
    UpdateLifecycle();
    QWebEngineView::showEvent(e);
}

void CKXHtmlView::hideEvent(QHideEvent* e) {
    QWebEngineView::hideEvent(e);
    UpdateLifecycle();
}

void CKXHtmlView::childEvent(QChildEvent* e) {
    if (e->added() && e->child()->isWidgetType()) e->child()->installEventFilter(this);
    QWebEngineView::childEvent(e);
}

bool CKXHtmlView::eventFilter(QObject* watched, QEvent* e) {
    switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::KeyPress:
        case QEvent::TouchBegin:
            m_lastUserAction.start();
            break;
        default:
            break;
    }
    return QWebEngineView::eventFilter(watched, e);
}

bool CKXHtmlView::TakeUserAction() {
    const bool recent = m_lastUserAction.isValid() && m_lastUserAction.elapsed() < kUserActionMs;
    m_lastUserAction.invalidate();
    return recent;
}

void CKXHtmlView::LoadPage(const std::string& address) {
    m_refusalNoted = false;
    m_failed = m_completed = m_loaded = false;
    m_current = address;
    ApplyVisibility();
    Navigate(address);
}

void CKXHtmlView::Hold() {
    if (m_held) return;
    m_held = true;
    Held().push_back(this);
}

void CKXHtmlView::ApplyVisibility() {
    // A shown view starts the web engine: while navigations are held, views wait hidden.
    if (g_holding && !m_pageReady) {
        Hold();
        hide();
        return;
    }
    const bool wasHidden = isHidden();
    if (m_loaded || !m_hideUntilLoaded)
        setVisible(m_showCommand != qv::ShowCmd::Hide);
    else
        hide();
    // A view first shown in a window that is already on screen sometimes stays blank:
    // the engine does not send a new frame. A size change makes it draw again.
    if (wasHidden && !isHidden()) {
        QTimer::singleShot(50, this, [this] {
            const QSize size = this->size();
            resize(size.width() + 1, size.height());
            resize(size);
        });
    }
}

void CKXHtmlView::ShowPage(int showCommand) {
    m_showCommand = showCommand;
    ApplyVisibility();
}

void CKXHtmlView::ReloadIfFailed() {
    if (!m_failed) return;
    m_failed = m_completed = m_loaded = false;
    Navigate(m_current);
}

bool CKXHtmlView::OnBeforeNavigate(const QUrl& url, bool byClick, bool isMainFrame) {
    if (IsSiteLink(url)) {
        PassSiteLink(url);
        return false;
    }
    if (isMainFrame && m_completed && m_openOutside) {
        // What the page's own scripts start (a timer, a click they fake) is dropped.
        OpenOutside(url, byClick && TakeUserAction());
        return false;
    }
    return true;
}

void CKXHtmlView::OnNewWindow(const QUrl& url, bool userInitiated) {
    if (IsSiteLink(url)) {
        PassSiteLink(url);
        return;
    }
    // A new window never opens inside the program: the user's own goes to the browser.
    OpenOutside(url, userInitiated);
}

void CKXHtmlView::OpenOutside(const QUrl& url, bool byUser) {
    const std::string address = url.toString().toStdString();
    // Only web addresses leave the program; anything else is simply dropped.
    if (!IsWebUrl(address)) return;
    if (!byUser || !OutsideLimit().Allow()) {
        if (!std::exchange(m_refusalNoted, true))
            LogNote("a page's request to open the browser refused (not the user's click, or too many): " +
                    address);
        return;
    }
    if (Opener()(address)) emit openedOutside(url.toString());
}

void CKXHtmlView::OnNavigateStarted() { m_awaitingStart = false; }

void CKXHtmlView::OnNavigateComplete(const QUrl& url) {
    if (!m_failed) {
        m_completed = m_loaded = true;
    }
    ApplyVisibility();
    UpdateLifecycle();
    emit navigateComplete(url.toString());
}

void CKXHtmlView::OnNavigateError(const QUrl& url) {
    m_failed = true;
    m_loaded = false;
    emit navigateError(url.toString());
    if (!m_errorPage.empty() && !SameAddress(url, m_errorPage)) {
        m_failed = m_completed = m_loaded = false;
        m_current = m_errorPage;
        Navigate(m_errorPage);
        return;
    }
    ApplyVisibility();
}

void CKXHtmlView::OnFrameFailed() {
    // Late word from the page that is going, or from behind our own error page: not this page's.
    if (m_awaitingStart || (!m_errorPage.empty() && m_current == m_errorPage)) return;
    const QUrl url = page()->url();
    OnNavigateError(url.isEmpty() ? QUrl(QString::fromStdString(m_current)) : url);
}
