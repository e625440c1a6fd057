// bench_bt_seed ADDRESS TORRENT:CONTENT...: the kernel seeding books as the shelf does (one
// downloader per book, the book's own file as the save path, encryption as the client sets
// it), listening on ADDRESS only. Prints "seeding N" once every book seeds, then runs until
// SIGTERM or SIGINT. The real-world benchmarks (bench/realworld) measure its memory and CPU.

#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bt/DLBT.h"
#include "util/TextCodec.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_bt_seed ADDRESS TORRENT:CONTENT...\n");
        return 2;
    }
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    if (!DLBT_Startup(0, Utf8ToWide(argv[1]).c_str(), DLBT_STARTUP_NO_LSD | DLBT_STARTUP_NO_UPNP, nullptr))
        return 1;
    DLBT_SetEncryptSetting(1, 0);
    DLBT_SetEncryptSetting(1, 1);
    std::vector<DLBT_HANDLE> books;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto colon = arg.find(':');
        if (colon == std::string::npos) return 2;
        DLBT_HANDLE h =
            DLBT_Downloader_Initialize(Utf8ToWide(arg.substr(0, colon)).c_str(),
                                       Utf8ToWide(arg.substr(colon + 1)).c_str(), 0, 1, 0, 0, 0, 0);
        if (!h) {
            std::fprintf(stderr, "bench_bt_seed: refused %s\n", arg.c_str());
            return 1;
        }
        books.push_back(h);
    }
    bool announced = false;
    while (!g_stop) {
        int seeding = 0;
        for (DLBT_HANDLE h : books) {
            const int s = DLBT_Downloader_GetState(h);
            if (s == DLBT_STATE_SEEDING || s == DLBT_STATE_FINISHED) ++seeding;
        }
        if (!announced && seeding == static_cast<int>(books.size())) {
            std::printf("seeding %d\n", seeding);
            std::fflush(stdout);
            announced = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    for (DLBT_HANDLE h : books) DLBT_Downloader_Release(h, 0);
    DLBT_PreShutdown();
    DLBT_Shutdown();
    return 0;
}
