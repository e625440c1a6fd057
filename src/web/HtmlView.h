#pragma once

#include <functional>
#include <string>

#include <QElapsedTimer>
#include <QWebEngineView>

// Show commands of ShowPage.
namespace qv::ShowCmd {
inline constexpr int Hide = 0;
inline constexpr int Normal = 1;
inline constexpr int Show = 5;
}  // namespace qv::ShowCmd

// An embedded web view with three additions: a built-in error page that replaces a
// page which cannot be loaded (a sub-frame the engine cannot load counts as a failure of
// the view), an option to stay hidden until a page has loaded, and an option to send the
// navigations the user starts after the first completed page to the system browser (http
// and https only). A page never reaches the browser by itself: only a click or a key of the
// user's opens it, a few times a second at most, in any view.
//
//   auto* view = new CKXHtmlView(this, QRect(0, 40, w, h), 1130);
//   view->SetErrorPage(kResPage150);
//   view->LoadPage(SiteUrl("/bt/ad.htm"));
class CKXHtmlView : public QWebEngineView {
    Q_OBJECT
public:
    // Creates the view as a visible child of `owner` with control id `id`.
    CKXHtmlView(QWidget* owner, const QRect& rect, int id);
    ~CKXHtmlView() override;

    void SetOpenOutside(bool on) { m_openOutside = on; }
    // Hides the view at once while no page is on display.
    void SetHideUntilLoaded(bool on);
    void SetErrorPage(const std::string& address) { m_errorPage = address; }

    void LoadPage(const std::string& address);
    void ApplyVisibility();
    void ShowPage(int showCommand);
    void ReloadIfFailed();

    bool IsOpenOutside() const { return m_openOutside; }
    bool IsHideUntilLoaded() const { return m_hideUntilLoaded; }
    bool IsFailed() const { return m_failed; }
    bool IsCompleted() const { return m_completed; }
    bool IsLoaded() const { return m_loaded; }
    int ShowCommand() const { return m_showCommand; }
    const std::string& ErrorPage() const { return m_errorPage; }
    const std::string& CurrentAddress() const { return m_current; }

    // Where open-outside navigations and new windows go once they have passed the checks
    // above; the default opens the user's browser. Returns false when the address was
    // refused. Tests replace it to observe the calls.
    using OutsideOpener = std::function<bool(const std::string&)>;
    static void SetOutsideOpener(OutsideOpener opener);

    // Where a "quvo://" navigation of any view goes (the main window's link handling):
    // it is cancelled inside the view, handed over once the view's event has returned,
    // and never opened by an outside program. Without a handler such links are dropped.
    using LinkHandler = std::function<void(const std::string&)>;
    static void SetLinkHandler(LinkHandler handler);

    // While held, navigations are remembered instead of started; Release starts each
    // view's latest one. The main window holds them until it has first been painted,
    // so the web engine's start never delays the window.
    static void HoldNavigations();
    static void ReleaseNavigations();

signals:
    void navigateComplete(const QString& url);
    void navigateError(const QString& url);
    void openedOutside(const QString& url);

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    // The engine's widget inside the view gets the user's input: the view watches it.
    void childEvent(QChildEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    friend class CKXWebPage;
    // A page out of sight stops its timers and scripts (frozen) once it has loaded; shown
    // again, or sent somewhere else, it runs.
    void UpdateLifecycle();
    // "before navigate": false cancels the navigation inside the view. `byClick`: the
    // engine calls it a link click or a form sent.
    bool OnBeforeNavigate(const QUrl& url, bool byClick, bool isMainFrame);
    void OnNewWindow(const QUrl& url, bool userInitiated);
    void OnNavigateStarted();
    void OnNavigateComplete(const QUrl& url);
    void OnNavigateError(const QUrl& url);
    // A sub-frame of the page showed the engine's own error page.
    void OnFrameFailed();
    // The user pressed a button or a key in the view a moment ago: true once per press,
    // so that one click lets one page out.
    bool TakeUserAction();
    // The one way from a view to the user's browser.
    void OpenOutside(const QUrl& url, bool byUser);
    void Navigate(const std::string& address);
    // The page (and with it the web engine) is created with the first navigation.
    void EnsurePage();
    void Hold();

    bool m_openOutside = false;
    bool m_hideUntilLoaded = false;
    bool m_failed = false;
    bool m_completed = false;
    bool m_loaded = false;
    int m_showCommand = qv::ShowCmd::Show;
    std::string m_errorPage;
    std::string m_current;
    // From a navigation we start until the engine reports that it has started: a failing
    // frame reported meanwhile belongs to the page that is going.
    bool m_awaitingStart = false;
    bool m_refusalNoted = false;  // once per LoadPage, a refused outside open is logged
    QElapsedTimer m_lastUserAction;
    bool m_pageReady = false;
    std::string m_heldAddress;
    bool m_held = false;
};
