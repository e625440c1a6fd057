/*
 * Turns each demo book file into a .torrent that announces to a given tracker, then seeds the
 * books with the DLBT kernel. Without QUORVIA_DEMO_HAVE_BT, both steps return false and Stop does
 * nothing. MakeTorrents has to run first, because StartSeeding opens the torrent files it wrote.
 * Stop, which the destructor also runs, releases the downloaders and then shuts the kernel down.
 */
#include "Seeder.h"

#include "Books.h"
#include "util/FileSystem.h"
#include "util/TextCodec.h"

#ifdef QUORVIA_DEMO_HAVE_BT
#include "bt/DLBT.h"
#endif

namespace {

// Gives <folder>/<id>.torrent, so id 7 becomes .../7.torrent; MakeTorrents writes under this name
// and StartSeeding reads the same name.
std::string TorrentPath(const std::string& folder, int id) {
    return WithTrailingSeparator(folder) + std::to_string(id) + ".torrent";
}

}  // namespace

DemoSeeder::~DemoSeeder() { Stop(); }

#ifdef QUORVIA_DEMO_HAVE_BT

bool DemoSeeder::MakeTorrents(const std::string& bookFolder, const std::string& torrentFolder,
                              const std::string& trackerUrl) {
    // The folder is created when it is not usable yet. A later failure stops at that book and
    // leaves the torrents already written on disk.
    if (!IsUsableFolder(torrentFolder) && CreateDirectoryChain(torrentFolder) != qv::Result::Ok) return false;
    for (const auto& book : DemoBooks()) {
        const std::string source = WithTrailingSeparator(bookFolder) + book.fileName;
        DLBT_HANDLE t = DLBT_CreateTorrent(262144, Utf8ToWide(source).c_str(), L"悦卷网", L"",
                                           Utf8ToWide(book.summary).c_str(), 0, nullptr, nullptr);
        if (!t) return false;
        DLBT_AddTracker(t, Utf8ToWide(trackerUrl).c_str(), 0);
        const int rc = DLBT_SaveTorrentFile(t, Utf8ToWide(TorrentPath(torrentFolder, book.id)).c_str(), 0);
        // The handle is released before the save result is checked, so a failed save does not keep
        // it.
        DLBT_ReleaseTorrent(t);
        if (rc != 0) return false;
    }
    return true;
}

bool DemoSeeder::StartSeeding(const std::string& bookFolder, const std::string& torrentFolder) {
    if (!DLBT_Startup(0, L"127.0.0.1", DLBT_STARTUP_NO_LSD | DLBT_STARTUP_NO_UPNP,
                      L"{6D2C1F0A-5E1B-4B8E-9C3F-0DE40A5ED1E5}"))
        return false;
    // The flag is set right after startup, so Stop still shuts the kernel down when a later book
    // fails.
    m_kernelStarted = true;
    for (const auto& book : DemoBooks()) {
        DLBT_HANDLE h = DLBT_Downloader_Initialize(Utf8ToWide(TorrentPath(torrentFolder, book.id)).c_str(),
                                                   Utf8ToWide(WithTrailingSeparator(bookFolder)).c_str(), 0,
                                                   1, 0, 0, 0, 0);
        // On failure, the downloaders opened so far stay in m_downloaders for Stop to release.
        if (!h) return false;
        m_downloaders.push_back(h);
        wchar_t hash[64] = {};
        // A hash that cannot be read is skipped, so InfoHashes may hold fewer entries than there
        // are books.
        if (DLBT_Downloader_GetInfoHash(h, hash, 64) == 0) m_hashes.push_back(WideToUtf8(hash));
    }
    return true;
}

void DemoSeeder::Stop() {
    // Downloaders are released before the kernel shuts down. Clearing the list and the flag lets
    // Stop run twice, for example explicitly and again from the destructor, without repeating any
    // work.
    for (void* h : m_downloaders) DLBT_Downloader_Release(h, 0);
    m_downloaders.clear();
    if (m_kernelStarted) {
        DLBT_PreShutdown();
        DLBT_Shutdown();
        m_kernelStarted = false;
    }
}

#else

bool DemoSeeder::MakeTorrents(const std::string&, const std::string&, const std::string&) { return false; }
bool DemoSeeder::StartSeeding(const std::string&, const std::string&) { return false; }
void DemoSeeder::Stop() {}

#endif
