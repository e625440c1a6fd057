// 1,000 open downloaders: how long one poll of every getter the download list reads
// takes for all of them (goal: under 5 ms).

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchCommon.h"
#include "bt/DLBT.h"
#include "util/FileSystem.h"
#include "util/TextCodec.h"

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
    char tmpl[] = "/tmp/quorvia-bench-poll-XXXXXX";
    const std::string dir = ::mkdtemp(tmpl);
    CreateDirectoryChain(dir + "/data");
    CreateDirectoryChain(dir + "/torrents");
    // A failed kernel start ends the run with 1 before any torrent is made.
    if (!DLBT_Startup(0, L"127.0.0.1", DLBT_STARTUP_NO_LSD | DLBT_STARTUP_NO_UPNP, nullptr)) return 1;

    std::vector<DLBT_HANDLE> handles;
    const auto openStart = std::chrono::steady_clock::now();
    // The opening time covers writing each book, making and saving its torrent, and initialising
    // its downloader.
    for (int i = 0; i < count; ++i) {
        const std::string name = dir + "/data/book" + std::to_string(i) + ".pdf";
        // Each book is about 20 KB and gets its own torrent and downloader. Any write or save
        // failure returns 1.
        if (qv::Failed(WriteFileAtomic(name, "book " + std::to_string(i) + std::string(20000, 'x'))))
            return 1;
        DLBT_HANDLE t =
            DLBT_CreateTorrent(262144, Utf8ToWide(name).c_str(), L"", L"", L"", 0, nullptr, nullptr);
        const std::string torrent = dir + "/torrents/" + std::to_string(i) + ".torrent";
        DLBT_AddTracker(t, L"http://127.0.0.1:9/announce", 0);
        const int saved = DLBT_SaveTorrentFile(t, Utf8ToWide(torrent).c_str(), 0);
        DLBT_ReleaseTorrent(t);
        if (saved != 0) return 1;
        // Half are complete (seeding), half download into an empty folder.
        const std::string save = i % 2 ? dir + "/data" : dir + "/empty";
        // Each handle is stored as returned, and every handle is polled below.
        handles.push_back(DLBT_Downloader_Initialize(Utf8ToWide(torrent).c_str(), Utf8ToWide(save).c_str(), 0,
                                                     1, 0, 0, 0, 0));
    }
    std::printf("opened %d downloaders in %.2f s\n", count, benchbt::Seconds(openStart));
    ::sleep(3);  // let the first snapshots arrive

    std::vector<double> polls;
    // Every getter's result is added into sink, which is printed at the end, so the calls are not
    // dropped as unused work.
    long long sink = 0;
    // Runs 200 rounds 20 ms apart; each entry is one full sweep of all handles, in milliseconds.
    for (int round = 0; round < 200; ++round) {
        const auto t0 = std::chrono::steady_clock::now();
        for (DLBT_HANDLE h : handles) {
            int peers = 0, seeds = 0;
            sink += DLBT_Downloader_GetState(h);
            sink += DLBT_Downloader_GetTotalFileSize(h);
            sink += DLBT_Downloader_GetProgress(h);
            sink += DLBT_Downloader_GetDownloadedBytes(h);
            sink += DLBT_Downloader_GetDownloadSpeed(h);
            sink += DLBT_Downloader_GetUploadSpeed(h);
            sink += DLBT_Downloader_IsPaused(h);
            DLBT_Downloader_GetPeerNums(h, &peers, nullptr, &seeds, nullptr, nullptr, nullptr);
            sink += peers + seeds;
        }
        polls.push_back(benchbt::Seconds(t0) * 1000);
        ::usleep(20000);
    }
    // With 200 sorted rounds the median is entry 100, p95 is entry 190, and max is the last entry.
    std::sort(polls.begin(), polls.end());
    std::printf(
        "one poll of %d downloaders (9 getters each): median %.3f ms, p95 %.3f ms, max %.3f ms (sink %lld)\n",
        count, polls[polls.size() / 2], polls[polls.size() * 95 / 100], polls.back(), sink);
    const auto shutStart = std::chrono::steady_clock::now();
    // Shutdown is timed with every downloader still open, none of them released first.
    DLBT_Shutdown();
    std::printf("shutdown with %d downloaders: %.2f s\n", count, benchbt::Seconds(shutStart));
    // The folder removal decides the exit status.
    std::string cmd = "rm -rf '" + dir + "'";
    return std::system(cmd.c_str()) == 0 ? 0 : 1;
}
