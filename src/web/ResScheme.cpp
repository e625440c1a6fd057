#include "web/ResScheme.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include "ui/MenuTemplate.h"
#include "util/AppPath.h"

namespace {

class ResSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void requestStarted(QWebEngineUrlRequestJob* job) override {
        const QUrl url = job->requestUrl();
        // Only this program's own module name, only the known numbers.
        if (url.host().compare(QLatin1String("quorvia.exe"), Qt::CaseInsensitive) != 0) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        const QString path = url.path();
        if (path == QLatin1String("/148") || path == QLatin1String("/150")) {
            Reply(job, "text/html;charset=utf-8", QByteArray(LoadResHtml(path.mid(1).toInt())));
            return;
        }
        const bool twin = path.compare(QLatin1String("/JPG/147@2x"), Qt::CaseInsensitive) == 0;
        if (twin || path.compare(QLatin1String("/JPG/147"), Qt::CaseInsensitive) == 0) {
            QFile f(QString::fromStdString(GetAssetPath() + (twin ? "res/147@2x.jpg" : "res/147.jpg")));
            if (f.open(QIODevice::ReadOnly)) {
                Reply(job, "image/jpeg", f.readAll());
                return;
            }
        }
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    }

private:
    static void Reply(QWebEngineUrlRequestJob* job, const QByteArray& type, const QByteArray& body) {
        auto* buffer = new QBuffer(job);
        buffer->setData(body);
        buffer->open(QIODevice::ReadOnly);
        job->reply(type, buffer);
    }
};

}  // namespace

namespace {
// The many small views of the client show pages of one site: one renderer process for
// them all instead of one each. Flags the user set for the engine are kept.
void UseProcessPerSite() {
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.contains("--process-per-site") || flags.contains("--single-process")) return;
    flags = flags.trimmed();
    if (!flags.isEmpty()) flags += ' ';
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + "--process-per-site");
}
}  // namespace

void RegisterResScheme() {
    // The web views share GL contexts with the widgets; this too must precede the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    UseProcessPerSite();
    if (QWebEngineUrlScheme::schemeByName("res").name() == "res") return;
    QWebEngineUrlScheme scheme("res");
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Local: a site page can neither link to nor embed the built-in pages.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                    QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
}

void InstallResSchemeHandler(QWebEngineProfile* profile) {
    if (!profile) profile = QWebEngineProfile::defaultProfile();
    if (profile->urlSchemeHandler("res")) return;
    profile->installUrlSchemeHandler("res", new ResSchemeHandler(profile));
}
