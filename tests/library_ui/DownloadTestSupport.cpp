#include "DownloadTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "DemoSiteProcess.h"
#include "SessionBus.h"

namespace dltest {

namespace {

testsupport::TempDir& OpenDir() {
    static testsupport::TempDir dir;
    return dir;
}

struct Bus {
    testsupport::TempDir dir;
    testsupport::PrivateSessionBus daemon;
    std::unique_ptr<testsupport::ChildProcess> fileManager;
};
Bus& TheBus() {
    static Bus bus;
    return bus;
}

// A trailing newline adds no empty entry, and an empty file gives an empty vector; for example
// "a\nb\n" gives {"a", "b"}.
std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> out;
    const std::string text = testsupport::ReadFile(path);
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

}  // namespace

// Every 20 ms each visible top-level QMessageBox has its text kept and is closed with Ok, so a
// modal box cannot stall a test; the timer is a child of this object and goes with it.
MessageBoxCatcher::MessageBoxCatcher() : m_timer(new QTimer(this)) {
    connect(m_timer, &QTimer::timeout, this, [this] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible()) continue;
            m_texts << box->text();
            box->done(QMessageBox::Ok);
        }
    });
    m_timer->start(20);
}

MessageBoxCatcher::~MessageBoxCatcher() = default;

void OpenRecorder::Install() {
    const std::string script = OpenDir() / "xdg-open";
    testsupport::WriteFile(script,
                           "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + (OpenDir() / "opened.log") + "'\n");
    ::chmod(script.c_str(), 0755);
    // An unset PATH falls back to "/usr/bin:/bin"; prepending the folder makes the recorder win
    // the lookup.
    const char* path = std::getenv("PATH");
    ::setenv("PATH", (OpenDir().path() + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
}

std::vector<std::string> OpenRecorder::Calls() { return Lines(OpenDir() / "opened.log"); }

void OpenRecorder::Clear() { testsupport::WriteFile(OpenDir() / "opened.log", ""); }

bool SessionBus::Start() { return TheBus().daemon.Start(); }

void SessionBus::Stop() {
    StopFileManager();
    TheBus().daemon.Stop();
}

bool SessionBus::StartFileManager() {
    Bus& bus = TheBus();
    // Emptied on each start, so the log holds only this peer's calls.
    testsupport::WriteFile(bus.dir / "fm.log", "");
    // Up once it owns its name: the bus then answers calls to it.
    bus.fileManager = std::make_unique<testsupport::ChildProcess>(
        testsupport::BinDir() + "/../tests-bin/test_file_manager_peer",
        std::vector<std::string>{bus.dir / "fm.log"});
    // A started process is not yet serving; the wait ends once the bus knows the name, or fails
    // after 10 s.
    if (!bus.fileManager->started()) return false;
    return testsupport::WaitForBusName("org.freedesktop.FileManager1", std::chrono::seconds(10));
}

void SessionBus::StopFileManager() {
    Bus& bus = TheBus();
    if (bus.fileManager) {
        bus.fileManager->Kill(SIGTERM);
        bus.fileManager->Wait(std::chrono::seconds(5));
        // Left null, so a later Stop does nothing here.
        bus.fileManager.reset();
    }
}

std::vector<std::string> SessionBus::FileManagerCalls() { return Lines(TheBus().dir / "fm.log"); }

bool FetchTorrent(const std::string& url, const std::string& path) {
    std::string body;
    // A non-200 status or an empty body writes no file.
    if (testsupport::SimpleGet(url, &body) != 200 || body.empty()) return false;
    testsupport::WriteFile(path, body);
    return true;
}

// Both record strings are inserted as given, without escaping.
std::string LibraryXml(const std::string& tasks, const std::string& books) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\r\n<DL><list>" + tasks +
           "</list><fl>" + books + "</fl></DL>\r\n";
}

}  // namespace dltest
