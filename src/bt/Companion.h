#pragma once

// The companion file (".dlbt" beside the content): libtorrent's resume data of one
// downloader. It lies in a folder that torrents write into, so what is read from it is
// treated as input from anybody who could put a file there.

#include <string>
#include <vector>

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/torrent_info.hpp>

namespace bt {

class Kernel;
struct Downloader;

// Resume data of `ti` from the companion at `path`: only which pieces are had, the
// unfinished pieces and the torrent's lifetime figures. Names of files and folders,
// save path, trackers, web seeds, peers, priorities and flags are never taken from it;
// the opener sets what it needs. False when there is none, or it is not this torrent's.
bool LoadCompanion(const std::string& path, const lt::torrent_info& ti, lt::add_torrent_params& atp);

// `path` in the form two paths of one file are compared in (folders resolved as far as
// they exist).
std::string PathKey(const std::string& path);

// The files of `ti` under `savePath` whose names end like a companion's, as keys: only
// those can ever be another downloader's companion.
std::vector<std::string> CompanionLikeContent(const lt::torrent_info& ti, const std::string& savePath);

// A file is either a book's content or a companion, never both: content wins. Called
// with `d` about to join the kernel (caller holds its mutex). `d` gives up its companion
// when that path is a content file of any open downloader, itself included; an open
// downloader whose companion path is one of `d`'s content files gives up its own from
// now on (it neither writes nor deletes it again). True when `d` keeps its companion.
bool SettleCompanions(Kernel& k, Downloader& d);

}  // namespace bt
