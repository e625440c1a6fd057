// A file manager on a private session bus for the open-folder tests: it owns
// org.freedesktop.FileManager1 and writes every ShowItems call to the log file given as
// its argument ("ShowItems <uri> ...", one line per call).
#include <cstdio>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QFile>
#include <QObject>
#include <QStringList>

class FileManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    explicit FileManager(QString log) : m_log(std::move(log)) {}

public slots:
    void ShowItems(const QStringList& uris, const QString&) { Write("ShowItems", uris); }
    void ShowFolders(const QStringList& uris, const QString&) { Write("ShowFolders", uris); }
    void ShowItemProperties(const QStringList& uris, const QString&) { Write("ShowItemProperties", uris); }

private:
    void Write(const char* method, const QStringList& uris) {
        QFile f(m_log);
        if (!f.open(QIODevice::Append)) return;
        f.write(QByteArray(method) + ' ' + uris.join(' ').toUtf8() + '\n');
    }
    QString m_log;
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    FileManager manager(QString::fromLocal8Bit(argv[1]));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject("/org/freedesktop/FileManager1", &manager, QDBusConnection::ExportAllSlots) ||
        !bus.registerService("org.freedesktop.FileManager1")) {
        std::fprintf(stderr, "file manager peer: cannot register on the bus\n");
        return 1;
    }
    return app.exec();
}

#include "FileManagerPeer.moc"
