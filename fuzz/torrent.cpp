// A .torrent file from the site (or anywhere) opened by the kernel, as a click on a link does.

#include <cstdlib>

#include "FuzzSupport.h"
#include "bt/BtKernelStartup.h"
#include "bt/DLBT.h"
#include "util/TextCodec.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Quiet and local: loopback only, no DHT, no local discovery, no port mapping. Every
    // downloader opens paused, so no tracker or web seed named by an input is contacted.
    if (!DLBT_Startup(0, L"127.0.0.1", DLBT_STARTUP_NO_LSD | DLBT_STARTUP_NO_UPNP, kKernelAppId))
        std::abort();
    DLBT_SetPollInterval(50);
    std::atexit(DLBT_Shutdown);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ClearScratchDir();
    const std::string file = fuzz::WriteScratchFile("book.torrent", fuzz::Bytes(data, size));
    const std::string save = fuzz::ScratchDir() + "/save";
    DLBT_HANDLE h =
        DLBT_Downloader_Initialize(Utf8ToWide(file).c_str(), Utf8ToWide(save).c_str(), 1, 1, 0, 0, 0, 0);
    if (!h) return 0;

    wchar_t text[1024];
    (void)DLBT_Downloader_GetState(h);
    (void)DLBT_Downloader_GetTorrentName(h, text, 1024);
    FUZZ_CHECK(DLBT_Downloader_GetInfoHash(h, text, 41) == 0);
    FUZZ_CHECK(DLBT_Downloader_GetPieceCount(h) > 0 && DLBT_Downloader_GetPieceSize(h) > 0);
    const int files = DLBT_Downloader_GetFileCount(h);
    FUZZ_CHECK(files > 0);
    std::int64_t total = 0;
    for (int i = 0; i < files; ++i) {
        const std::int64_t fileSize = DLBT_Downloader_GetFileSize(h, i);
        FUZZ_CHECK(fileSize >= 0);
        total += fileSize;
        if (i >= 64) continue;
        // Every file of a torrent stays inside the save folder, whatever names it carries.
        if (DLBT_Downloader_GetFilePathName(h, i, text, 1024, 1) == 0) {
            const std::string onDisk = WideToUtf8(text);
            FUZZ_CHECK(onDisk.compare(0, save.size() + 1, save + "/") == 0);
            const std::string inside = onDisk.substr(save.size()) + "/";
            FUZZ_CHECK(inside.find("/../") == std::string::npos && inside.find("/./") == std::string::npos);
            FUZZ_CHECK(inside.find("//") == std::string::npos && inside != "//");
        }
    }
    FUZZ_CHECK(total == DLBT_Downloader_GetTotalFileSize(h));
    FUZZ_CHECK(DLBT_Downloader_Release(h, 1) == 0);
    return 0;
}
