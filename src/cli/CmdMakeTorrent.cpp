// quorvia-cli make-torrent: the torrent maker without a window, same kernel calls and
// tracker tiers as the share panel.

#include <iostream>

#include "bt/DLBT.h"
#include "bt/TrackerTiers.h"
#include "cli/CliCommand.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "util/AppPath.h"
#include "util/FileSystem.h"
#include "util/TextCodec.h"

namespace {

int MakeTorrent(const std::vector<std::string>& args) {
    std::string source, out, publisher, comment, trackerText;
    std::vector<std::string> trackers;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size()) return false;
            into = args[++i];
            return true;
        };
        std::string v;
        if (a == "-o" || a == "--output") {
            if (!value(out)) return CliUsageError("make-torrent: " + a + " needs a path");
        } else if (a == "--tracker") {
            if (!value(v)) return CliUsageError("make-torrent: --tracker needs a URL");
            trackers.push_back(v);
        } else if (a == "--trackers-file") {
            if (!value(v)) return CliUsageError("make-torrent: --trackers-file needs a file");
            if (!ReadWholeFile(v, trackerText)) return CliUsageError("make-torrent: cannot read " + v);
        } else if (a == "--publisher") {
            if (!value(publisher)) return CliUsageError("make-torrent: --publisher needs a name");
        } else if (a == "--comment") {
            if (!value(comment)) return CliUsageError("make-torrent: --comment needs a text");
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

    DLBT_HANDLE torrent =
        DLBT_CreateTorrent(262144, Utf8ToWide(source).c_str(), Utf8ToWide(publisher).c_str(), L"",
                           Utf8ToWide(comment).c_str(), 0, nullptr, nullptr);
    if (!torrent) {
        std::cerr << "quorvia-cli: make-torrent: cannot make a torrent of " << source
                  << " (empty or unreadable)\n";
        return 1;
    }
    AddTrackerTiers(torrent, GetTrackerUrl(), trackerText);
    const int saved = DLBT_SaveTorrentFile(torrent, Utf8ToWide(out).c_str(), 0);
    DLBT_ReleaseTorrent(torrent);
    if (saved != 0) {
        std::cerr << "quorvia-cli: make-torrent: cannot write " << out << "\n";
        return 1;
    }
    std::cout << out << "\n";
    return 0;
}

CliCommandRegistrar registrar(
    "make-torrent",
    "make-torrent SOURCE -o OUT [--tracker URL]... [--trackers-file F] [--publisher P] [--comment C]",
    MakeTorrent);

}  // namespace
