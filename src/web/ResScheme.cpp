#include "web/ResScheme.h"

#include <initializer_list>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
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
// Adds `flag` to the engine's flags unless the user's flags already decide it.
void AddEngineFlag(const QByteArray& flag, std::initializer_list<const char*> decidedBy) {
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").trimmed();
    for (const char* other : decidedBy)
        if (flags.contains(other)) return;
    if (!flags.isEmpty()) flags += ' ';
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + flag);
}

// A render node the user may open: the machine draws with a GPU.
bool HasGpu() {
    const QDir dri(QStringLiteral("/dev/dri"));
    for (const QString& node : dri.entryList({QStringLiteral("renderD*")}, QDir::System)) {
        QFile f(dri.filePath(node));
        if (f.open(QIODevice::ReadWrite)) return true;
    }
    return false;
}

void ChooseEngineProcesses() {
    // The many small views of the client show pages of one site: one renderer process
    // for them all instead of one each.
    AddEngineFlag("--process-per-site", {"--process-per-site", "--single-process"});
    // Without a GPU, GL is Mesa's software rasteriser inside this process: the CPU draws
    // either way, and Qt Quick's software renderer does it without a GL stack's ~50 MB.
    if (HasGpu() || qEnvironmentVariableIsSet("QT_QUICK_BACKEND")) return;
    qputenv("QT_QUICK_BACKEND", "software");
    AddEngineFlag("--disable-gpu", {"--disable-gpu", "--enable-gpu"});
}
}  // namespace

void RegisterResScheme() {
    // The web views share GL contexts with the widgets; this too must precede the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    ChooseEngineProcesses();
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
