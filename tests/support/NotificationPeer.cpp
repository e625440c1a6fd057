// A desktop notification service on the tests' private session bus: it owns
// org.freedesktop.Notifications, supports actions, and writes every call to the log file
// given as its argument ("notify ID REPLACES SUMMARY<TAB>BODY", "close ID"). A test
// clicks a notification by calling Click(ID) on /control (interface
// org.quorvia.TestControl): the service then says ActionInvoked(ID, "default"), as it
// does when the user clicks a notification.
#include <cstdio>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace {
constexpr char kPath[] = "/org/freedesktop/Notifications";
constexpr char kInterface[] = "org.freedesktop.Notifications";

void Log(const QString& file, const QString& line) {
    QFile f(file);
    if (f.open(QIODevice::Append)) f.write(line.toUtf8() + '\n');
}

void Emit(const char* name, const QVariantList& args) {
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, QString::fromLatin1(name));
    signal.setArguments(args);
    QDBusConnection::sessionBus().send(signal);
}
}  // namespace

class Notifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit Notifications(QString log) : m_log(std::move(log)) {}

public slots:
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }
    uint Notify(const QString&, uint replacesId, const QString&, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap&, int) {
        const uint id = replacesId ? replacesId : ++m_last;
        Log(m_log, QStringLiteral("notify %1 %2 %3\t%4").arg(id).arg(replacesId).arg(summary, body));
        return id;
    }
    void CloseNotification(uint id) {
        Log(m_log, QStringLiteral("close %1").arg(id));
        Emit("NotificationClosed", {id, 3u});
    }
    QString GetServerInformation(QString& vendor, QString& version, QString& spec) {
        vendor = QStringLiteral("quorvia-tests");
        version = QStringLiteral("1");
        spec = QStringLiteral("1.2");
        return QStringLiteral("test-notifications");
    }

private:
    QString m_log;
    uint m_last = 0;
};

class Control : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.quorvia.TestControl")
public slots:
    void Click(uint id) { Emit("ActionInvoked", {id, QStringLiteral("default")}); }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    Notifications service(QString::fromLocal8Bit(argv[1]));
    Control control;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(kPath, &service, QDBusConnection::ExportAllSlots) ||
        !bus.registerObject("/control", &control, QDBusConnection::ExportAllSlots) ||
        !bus.registerService("org.freedesktop.Notifications")) {
        std::fprintf(stderr, "notification peer: cannot register on the bus\n");
        return 1;
    }
    return app.exec();
}

#include "NotificationPeer.moc"
