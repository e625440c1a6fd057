// quorvia-cli torrent-info: what a .torrent file holds.

#include <iostream>

#include "bt/TorrentSummary.h"
#include "cli/CliCommand.h"

namespace {

// The option check runs before the count check, so "-x a.torrent" reports the unknown option; a
// lone "-" is one character long and is taken as the file name.
int TorrentInfo(const std::vector<std::string>& args) {
    for (const auto& a : args)
        if (a.size() > 1 && a[0] == '-') return CliUsageError("torrent-info: unknown option " + a);
    if (args.size() != 1) return CliUsageError("torrent-info: give exactly one .torrent file");
    TorrentSummary s;
    std::string error;
    // On a read failure only stderr gets a line, naming the file and the reader's error, and the
    // status is 1; nothing reaches stdout.
    if (!ReadTorrentSummary(args[0], s, error)) {
        std::cerr << "quorvia-cli: torrent-info: " << args[0] << ": " << error << "\n";
        return 1;
    }
    std::cout << "name: " << s.name << "\n"
              << "info hash: " << s.infoHash << "\n"
              << "pieces: " << s.pieceCount << " x " << s.pieceSize << " bytes\n"
              << "total size: " << s.totalSize << " bytes\n";
    // These three fields print only when non-empty; name, hash, pieces and size always print.
    if (!s.createdBy.empty()) std::cout << "created by: " << s.createdBy << "\n";
    if (!s.publisher.empty()) std::cout << "publisher: " << s.publisher << "\n";
    if (!s.comment.empty()) std::cout << "comment: " << s.comment << "\n";
    std::cout << "files: " << s.files.size() << "\n";
    for (const auto& f : s.files) std::cout << "  " << f.size << "  " << f.path << "\n";
    std::cout << "trackers:\n";
    // Tiers count from 0 and each URL takes its own line, so a tier of two URLs prints "tier 0:"
    // twice; an empty tier prints nothing.
    for (std::size_t tier = 0; tier < s.trackerTiers.size(); ++tier)
        for (const auto& url : s.trackerTiers[tier]) std::cout << "  tier " << tier << ": " << url << "\n";
    return 0;
}

CliCommandRegistrar registrar(
    "torrent-info", "torrent-info FILE",
    "Prints what a .torrent file holds: name, info hash, piece count and size, total\n"
    "size, creator, publisher, comment, every file with its size, and the trackers by\n"
    "tier. Changes nothing.\n"
    "\n"
    "  FILE    the .torrent file to read\n",
    TorrentInfo);

}  // namespace
