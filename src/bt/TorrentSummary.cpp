/*
 * Fills a TorrentSummary from a .torrent file in two passes. First, bt::LoadTorrentFile's
 * torrent_info gives the name, v1 hash, piece layout, files, comment, creator, date and private
 * flag. Then the raw file is read again and bdecoded for the top-level publisher and the
 * announce-list tiers as written. The second pass is best effort: if it fails, the summary keeps
 * the first pass's fields and true is still returned.
 */
#include "bt/TorrentSummary.h"

#include <libtorrent/bdecode.hpp>

#include "bt/TorrentLoader.h"
#include "util/FileSystem.h"

bool ReadTorrentSummary(const std::string& path, TorrentSummary& out, std::string& error) {
    auto ti = bt::LoadTorrentFile(path, error);
    if (!ti) return false;
    // Resetting out first keeps nothing of an earlier summary, such as files or tiers that the
    // loops below only append to.
    out = TorrentSummary{};
    out.name = ti->name();
    // Each byte becomes two lower-case hex digits, high nibble first: byte 0xA3 gives digits[10] =
    // 'a' and digits[3] = '3'.
    static const char* digits = "0123456789abcdef";
    for (unsigned char c : ti->info_hashes().v1) {
        out.infoHash += digits[c >> 4];
        out.infoHash += digits[c & 15];
    }
    out.pieceCount = ti->num_pieces();
    out.pieceSize = ti->piece_length();
    out.totalSize = ti->total_size();
    const auto& fs = ti->files();
    for (const auto i : fs.file_range()) {
        // Pad files only align later files to piece boundaries, so they are left out of the list.
        if (fs.pad_file_at(i)) continue;
        out.files.push_back({fs.file_path(i), fs.file_size(i)});
    }
    out.comment = ti->comment();
    out.createdBy = ti->creator();
    out.creationDate = ti->creation_date();
    out.isPrivate = ti->priv();
    // The publisher sits outside the info dictionary, where torrent_info does not look.
    std::string data;
    if (ReadWholeFile(path, data)) {
        lt::error_code ec;
        const lt::bdecode_node root =
            lt::bdecode(lt::span<char const>(data.data(), static_cast<long>(data.size())), ec);
        if (!ec && root.type() == lt::bdecode_node::dict_t) {
            out.publisher = std::string(root.dict_find_string_value("publisher"));
            // Read the tiers as written: the parser sorts them and may reorder one tier.
            const lt::bdecode_node list = root.dict_find_list("announce-list");
            // A missing announce-list gives a null node and the loop ends at once. A tier that is
            // not a list and non-string entries are skipped, and a tier left empty adds nothing.
            for (int t = 0; list && t < list.list_size(); ++t) {
                const lt::bdecode_node tier = list.list_at(t);
                if (tier.type() != lt::bdecode_node::list_t) continue;
                std::vector<std::string> urls;
                for (int u = 0; u < tier.list_size(); ++u)
                    if (tier.list_at(u).type() == lt::bdecode_node::string_t)
                        urls.emplace_back(tier.list_string_value_at(u));
                if (!urls.empty()) out.trackerTiers.push_back(std::move(urls));
            }
            const std::string announce(root.dict_find_string_value("announce"));
            // The single announce URL is used only when no tier survived, as a one-URL tier 0.
            if (out.trackerTiers.empty() && !announce.empty()) out.trackerTiers.push_back({announce});
        }
    }
    return true;
}
