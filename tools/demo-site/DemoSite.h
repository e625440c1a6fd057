#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "Seeder.h"
#include "Tracker.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

struct DemoOptions {
    int port = 8808;
    std::string dataFolder;
    std::set<std::string> faults;  // "404", "500", "nolength", "short", "huge", "garbage-torrent"
    int delayMs = 0;               // every answer waits this long ("delay=MS")
    std::string versionText = "1.0.0.2";
    std::string installerKeySeedHex;  // 64 hex digits; empty = the demo key
    std::string installerFile;        // served as /bt/Setup.exe instead of the demo installer
    // Served as /bt/Setup.exe.sig instead of the site's signature (a replayed one, in tests).
    std::string installerSignatureFile;
    std::string accountName = "demo";
    std::string accountPassword = "demo1234";
    bool seed = true;
};

// The demo book site on 127.0.0.1: pages, login, update files, torrents, tracker and faults.
class DemoSite {
public:
    explicit DemoSite(DemoOptions options);
    ~DemoSite();

    // Signs the installer and binds the port, then writes the books and torrents and starts
    // seeding in the background. False with a message on stderr.
    bool Prepare();
    // Serves until Stop (blocking).
    void Serve();
    void Stop();

    std::string SiteRoot() const { return "http://127.0.0.1:" + std::to_string(m_options.port); }
    const std::string& PublicKeyHex() const { return m_publicKeyHex; }
    const std::string& TorrentFolder() const { return m_torrentFolder; }

private:
    void Route();
    bool PrepareInstaller();
    void PrepareBooks();
    // Sends `data` honouring the global faults of /bt/ files.
    void SendFile(const httplib::Request& req, httplib::Response& res, const std::string& data,
                  const std::string& type, bool isTorrent);

    std::set<std::string> Faults() const;

    DemoOptions m_options;
    // The faults of /bt/ files: --fault at start, then /demo/fault?set=NAME and ?clear=NAME.
    mutable std::mutex m_faultMutex;
    std::set<std::string> m_faults;
    std::unique_ptr<httplib::Server> m_server;
    DemoTracker m_tracker;
    DemoSeeder m_seeder;
    std::thread m_books;
    std::atomic<bool> m_ready{false};
    std::string m_bookFolder;
    std::string m_torrentFolder;
    std::string m_installer;
    std::string m_signature;
    std::string m_publicKeyHex;
    std::string m_passwordDigest;
};

// Decodes %XX escapes only ("+" stays), as binary tracker parameters need.
std::string PercentDecode(const std::string& text);
