// quorvia-cli download: one torrent, headless, with a progress line. Also seeds: point
// it at complete data and give --seed-seconds.

#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>
#include <thread>

#include "bt/BtKernelStartup.h"
#include "bt/DLBT.h"
#include "bt/Downloader.h"
#include "bt/TorrentSummary.h"
#include "cli/CliCommand.h"
#include "platform/StopRequest.h"
#include "util/Format.h"

namespace {

bool IsIpv4Address(const std::string& text) {
    int parts = 0;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        const std::size_t dot = std::min(text.find('.', pos), text.size());
        const std::string part = text.substr(pos, dot - pos);
        if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(part) > 255)
            return false;
        ++parts;
        pos = dot + 1;
    }
    return parts == 4;
}

// The whole text must be the number: used != size rejects "80x". Unparsable or out-of-range text
// throws and returns false, leaving out untouched.
bool ParseInt(const std::string& text, int low, int high, int& out) {
    try {
        std::size_t used = 0;
        const long v = std::stol(text, &used);
        if (used != text.size() || v < low || v > high) return false;
        out = static_cast<int>(v);
        return true;
    } catch (...) {
        return false;
    }
}

void PrintProgress(DLBT_HANDLE h) {
    int peers = 0, seeds = 0;
    DLBT_Downloader_GetPeerNums(h, &peers, nullptr, &seeds, nullptr, nullptr, nullptr);
    const int speed = DLBT_Downloader_GetDownloadSpeed(h);
    const int up = DLBT_Downloader_GetUploadSpeed(h);
    // Negative byte counts and speeds are clamped to 0 before the unsigned cast, which would turn
    // them into huge sizes. The leading \r and trailing spaces redraw the line in place over a
    // longer earlier one.
    std::fprintf(
        stderr, "\r%3d%%  %s of %s  down %s/s  up %s/s  peers %d/%d   ", DLBT_Downloader_GetProgress(h),
        FormatSize(
            static_cast<std::uint64_t>(std::max<std::int64_t>(0, DLBT_Downloader_GetDownloadedBytes(h))))
            .c_str(),
        FormatSize(static_cast<std::uint64_t>(DLBT_Downloader_GetTotalFileSize(h))).c_str(),
        FormatSize(static_cast<std::uint64_t>(std::max(0, speed))).c_str(),
        FormatSize(static_cast<std::uint64_t>(std::max(0, up))).c_str(), seeds, peers);
}

int Download(const std::vector<std::string>& args) {
    std::string torrent, save, bind;
    int port = 0, seedSeconds = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--save") {
            if (!hasValue) return CliUsageError("download: --save needs a folder");
            save = args[++i];
        } else if (a == "--port") {
            if (!hasValue || !ParseInt(args[++i], 0, 65535, port))
                return CliUsageError("download: --port needs a number from 0 to 65535");
        } else if (a == "--seed-seconds") {
            // The seed time is capped at 1 << 30 = 1073741824 seconds.
            if (!hasValue || !ParseInt(args[++i], 0, 1 << 30, seedSeconds))
                return CliUsageError("download: --seed-seconds needs a number of seconds");
        } else if (a == "--local") {
            bind = "127.0.0.1";  // loopback only, no discovery or port mapping (tests, benchmarks)
        } else if (a == "--bind") {
            // The address is checked as args[i + 1] and consumed only when valid.
            if (!hasValue || !IsIpv4Address(args[i + 1]))
                return CliUsageError("download: --bind needs an IPv4 address such as 127.0.0.2");
            bind = args[++i];
        } else if (!a.empty() && a[0] == '-') {
            return CliUsageError("download: unknown option " + a);
        } else if (torrent.empty()) {
            torrent = a;
        } else {
            return CliUsageError("download: more than one torrent given");
        }
    }
    if (torrent.empty()) return CliUsageError("download: no .torrent file given");
    if (save.empty()) return CliUsageError("download: no save folder given (--save DIR)");
    TorrentSummary summary;
    std::string error;
    if (!ReadTorrentSummary(torrent, summary, error)) {
        std::cerr << "quorvia-cli: download: " << torrent << ": " << error << "\n";
        return 1;
    }

    // Created before the kernel starts, so a stop requested at any later point is seen by both
    // loops below.
    const qv::platform::CStopRequest stop;
    const bool local = !bind.empty();
    // Any bind address, from --local or --bind, counts as local, and local peer discovery and UPnP
    // are switched off by the startup flags.
    if (!StartKernelSession(port, bind, local ? DLBT_STARTUP_NO_LSD | DLBT_STARTUP_NO_UPNP : 0)) {
        std::cerr << "quorvia-cli: download: the kernel did not start\n";
        return 1;
    }
    DLBT_SetPollInterval(250);
    std::optional<CDownloader> downloader = CDownloader::Open(torrent, save);
    if (!downloader) {
        std::cerr << "quorvia-cli: download: the kernel refused " << torrent << "\n";
        // The kernel is already running here, so it is shut down before returning.
        DLBT_Shutdown();
        return 1;
    }
    const DLBT_HANDLE h = downloader->Handle();
    DLBT_KERNEL_INFO info{};
    DLBT_GetKernelInfo(&info);
    std::fprintf(stderr, "listening on port %u\n", info.port);

    int result = 0;
    bool complete = false;
    // The state is looked at often (the end is seen within a few milliseconds; scripts
    // time downloads by it), the progress line printed four times a second.
    for (int tick = 0; !stop.Requested(); tick = (tick + 1) % 10) {
        const int state = DLBT_Downloader_GetState(h);
        if (state == DLBT_STATE_ERROR) {
            // Without an error text from the kernel the message reads "storage error".
            const std::string why = DownloaderErrorText(h).value_or("storage error");
            std::fprintf(stderr, "\nquorvia-cli: download: %s\n", why.c_str());
            result = 1;
            break;
        }
        const bool done = state == DLBT_STATE_FINISHED || state == DLBT_STATE_SEEDING;
        // On the finishing pass the progress line prints regardless of tick, so it shows the final
        // figures.
        if (tick == 0 || done) PrintProgress(h);
        if (done) {
            complete = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    if (complete) {
        std::fprintf(stderr, "\ncomplete\n");
        if (seedSeconds > 0) std::fprintf(stderr, "seeding for %d s\n", seedSeconds);
        // A deadline, not a tick count: the longest time taken (2^30 s) has no tick count in an int.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seedSeconds);
        for (int tick = 0; std::chrono::steady_clock::now() < until && !stop.Requested();
             tick = (tick + 1) % 4) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            if (tick == 0) PrintProgress(h);
        }
    } else if (!result) {
        std::fprintf(stderr, "\ninterrupted\n");
        result = 130;
    }
    // Closing with files kept writes the companion and closes the files.
    downloader->Close(false);
    DLBT_Shutdown();
    // Ends the last progress line of the seeding loop.
    if (complete) std::fprintf(stderr, "\n");
    return result;
}

CliCommandRegistrar registrar(
    "download", "download TORRENT --save DIR [--port N] [--seed-seconds N] [--local | --bind ADDR]",
    "Downloads one torrent without a window, printing its progress on stderr, and\n"
    "ends when it is complete (or keeps seeding for a while). Pointed at complete\n"
    "data it checks the data and seeds.\n"
    "\n"
    "  TORRENT            the .torrent file\n"
    "  --save DIR         the folder the content is saved into (required)\n"
    "  --port N           the listening port, 0 to 65535 (default 0: any free port)\n"
    "  --seed-seconds N   keep seeding N seconds after completion (default 0)\n"
    "  --local            listen on 127.0.0.1 only, without local peer discovery\n"
    "                     or port mapping\n"
    "  --bind ADDR        as --local, on the given IPv4 address (127.0.0.2 ...): one\n"
    "                     address per peer on one machine, as the benchmarks use\n"
    "\n"
    "Ctrl+C stops it (exit status 130) and keeps what was downloaded.\n",
    Download);

}  // namespace
