// quorvia-cli make-torrent: the torrent maker without a window, the same make as the
// share panel's page (piece size in K, 256 by default; --private for a tracker-only torrent).

#include <iostream>

#include "cli/CliCommand.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "share/TorrentMake.h"
#include "util/AppPath.h"
#include "util/FileSystem.h"

namespace {

int MakeTorrent(const std::vector<std::string>& args) {
    std::string source, out, publisher, comment, trackerText;
    std::vector<std::string> trackers;
    int pieceSize = TorrentMakeRequest::kDefaultPieceSize;
    bool privateTorrent = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // value copies the next argument into `into` and moves i past it. At the end of the list
        // it returns false and changes nothing, so each option reports its own missing value.
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size()) return false;
            into = args[++i];
            return true;
        };
        // A fresh scratch value each pass, for the argument of --tracker, --trackers-file or
        // --piece-size.
        std::string v;
        if (a == "-o" || a == "--output") {
            if (!value(out)) return CliUsageError("make-torrent: " + a + " needs a path");
        } else if (a == "--tracker") {
            if (!value(v)) return CliUsageError("make-torrent: --tracker needs a URL");
            trackers.push_back(v);
        } else if (a == "--trackers-file") {
            if (!value(v)) return CliUsageError("make-torrent: --trackers-file needs a file");
            // An unreadable trackers file is a usage error, exit status 2, not a run failure.
            if (!ReadWholeFile(v, trackerText)) return CliUsageError("make-torrent: cannot read " + v);
        } else if (a == "--publisher") {
            if (!value(publisher)) return CliUsageError("make-torrent: --publisher needs a name");
        } else if (a == "--comment") {
            if (!value(comment)) return CliUsageError("make-torrent: --comment needs a text");
        } else if (a == "--piece-size") {
            if (!value(v) || !ParsePieceSizeK(v, pieceSize))
                return CliUsageError("make-torrent: --piece-size needs a power of two from 16 to 16384 (K)");
        } else if (a == "--private") {
            privateTorrent = true;
        } else if (!a.empty() && a[0] == '-') {
            return CliUsageError("make-torrent: unknown option " + a);
        } else if (source.empty()) {
            source = a;
        } else {
            return CliUsageError("make-torrent: more than one source given");
        }
    }
    if (source.empty()) return CliUsageError("make-torrent: no source file or folder given");
    if (out.empty()) return CliUsageError("make-torrent: no output given (-o OUT)");
    // The source may be a file or a folder; anything else stops here before conf.ini is read.
    if (!FileExists(source) && !IsUsableFolder(source)) {
        std::cerr << "quorvia-cli: make-torrent: source not found: " << source << "\n";
        return 1;
    }
    // The site tracker comes from conf.ini in the program folder, as in the client.
    if (TheIni().GetFileName().empty()) {
        TheIni().SetFileName(CIOUti::GetAppPath() + "conf.ini");
        TheIni().ReadIniFile();
    }
    // Each --tracker is a line of its own, after the lines of the trackers file; the
    // site tracker (from conf.ini or the built-in default) always leads in tier 0.
    for (const auto& t : trackers) trackerText += "\n" + t;

    TorrentMakeRequest request;
    request.source = source;
    request.savePath = out;
    request.publisher = publisher;
    request.comment = comment;
    request.siteTracker = GetTrackerUrl();
    request.trackerText = trackerText;
    request.pieceSize = pieceSize;
    request.privateTorrent = privateTorrent;
    // Only SaveFailed is told apart; any other result that is not Made is reported as an empty or
    // unreadable source.
    switch (RunTorrentMake(request, nullptr, {})) {
        case TorrentMakeResult::Made:
            break;
        case TorrentMakeResult::SaveFailed:
            std::cerr << "quorvia-cli: make-torrent: cannot write " << out << "\n";
            return 1;
        default:
            std::cerr << "quorvia-cli: make-torrent: cannot make a torrent of " << source
                      << " (empty or unreadable)\n";
            return 1;
    }
    // Only the written path goes to stdout, so a script can capture it; every message goes to
    // stderr.
    std::cout << out << "\n";
    return 0;
}

CliCommandRegistrar registrar(
    "make-torrent",
    "make-torrent SOURCE -o OUT [--tracker URL]... [--trackers-file F] [--publisher P] [--comment C]"
    " [--piece-size K] [--private]",
    "Makes a .torrent file of a file or folder, as the share page does. The site tracker\n"
    "(trackerUrl in conf.ini, or its built-in default) always leads the first tier.\n"
    "\n"
    "  SOURCE               the file or folder to share\n"
    "  -o, --output OUT     where to write the .torrent file (required)\n"
    "  --tracker URL        one more tracker; may be given many times, each a tier of its own\n"
    "  --trackers-file F    trackers from a text file: each line is a tier of its own, its\n"
    "                       \"|\"-separated addresses that tier's equivalent trackers\n"
    "  --publisher P        the publisher written into the torrent\n"
    "  --comment C          the comment written into the torrent\n"
    "  --piece-size K       piece size in KiB, a power of two from 16 to 16384 (default 256)\n"
    "  --private            a tracker-only torrent: no DHT, no peer exchange\n"
    "\n"
    "Prints the path of the written file.\n",
    MakeTorrent);

}  // namespace
