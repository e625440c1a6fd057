#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QStringList>

#include "TestSupport.h"

class QTimer;

namespace dltest {

// Closes every message box that opens while it lives, keeping its text.
class MessageBoxCatcher : public QObject {
public:
    MessageBoxCatcher();
    ~MessageBoxCatcher() override;
    const QStringList& Texts() const { return m_texts; }

private:
    QTimer* m_timer;
    QStringList m_texts;
};

// An xdg-open of our own first on PATH for the whole test program: it writes each
// address or folder it is asked to open to a log, so no browser or file manager starts.
class OpenRecorder {
public:
    // Installs it (once per program; call before anything is opened).
    static void Install();
    // What has been opened since the last Clear, one entry per call.
    static std::vector<std::string> Calls();
    static void Clear();
};

// A private session bus (dbus-daemon) for the whole test program, and on it, when
// started, a file manager that logs its ShowItems calls.
class SessionBus {
public:
    // Starts the bus and points DBUS_SESSION_BUS_ADDRESS at it; call before Qt's D-Bus
    // is first used.
    static bool Start();
    static void Stop();
    // The file manager peer; the log lines look like "ShowItems file:///...".
    static bool StartFileManager();
    static void StopFileManager();
    static std::vector<std::string> FileManagerCalls();
};

// The book's .torrent from the demo site at `siteRoot`, written to `path`.
bool FetchTorrent(const std::string& url, const std::string& path);

// A library file with these records (XML of `list` and `fl` children), for a test that
// opens the panel on it.
std::string LibraryXml(const std::string& tasks, const std::string& books);

}  // namespace dltest
