/*
 * Wraps the DLBT_ torrent maker for the rest of the program: UTF-8 arguments become wide text, and
 * the returned handle lives in one move-only owner that releases it when destroyed or overwritten.
 * Make blocks while hashing and reaches the caller's progress callback through a plain function
 * pointer.
 */
#include "bt/NewTorrent.h"

#include <utility>

#include "util/TextCodec.h"

namespace {

// Turns the callback's bool into 1 or 0, so a false from it cancels the make.
int OnHashed(void* context, int done, int total) {
    const auto& progress = *static_cast<const CNewTorrent::Progress*>(context);
    return progress(done, total) ? 1 : 0;
}

}  // namespace

std::optional<CNewTorrent> CNewTorrent::Make(const std::string& source, int pieceSize,
                                             const NewTorrentInfo& info, const Progress& progress) {
    // The wide temporaries live until this call returns; an empty progress passes no callback, so
    // its address is never read.
    DLBT_HANDLE h = DLBT_CreateTorrent(
        pieceSize, Utf8ToWide(source).c_str(), Utf8ToWide(info.publisher).c_str(),
        Utf8ToWide(info.publisherUrl).c_str(), Utf8ToWide(info.comment).c_str(), info.privateTorrent ? 1 : 0,
        progress ? OnHashed : nullptr, const_cast<Progress*>(&progress));
    if (!h) return std::nullopt;
    return CNewTorrent(h);
}

CNewTorrent::~CNewTorrent() {
    if (m_h) DLBT_ReleaseTorrent(m_h);
}

CNewTorrent::CNewTorrent(CNewTorrent&& other) noexcept : m_h(std::exchange(other.m_h, nullptr)) {}

CNewTorrent& CNewTorrent::operator=(CNewTorrent&& other) noexcept {
    // Without this check, self-assignment would release the handle it then keeps.
    if (this != &other) {
        if (m_h) DLBT_ReleaseTorrent(m_h);
        m_h = std::exchange(other.m_h, nullptr);
    }
    return *this;
}

bool CNewTorrent::AddTracker(const std::string& url, int tier) {
    // The DLBT_ calls return 0 on success.
    return DLBT_AddTracker(m_h, Utf8ToWide(url).c_str(), tier) == 0;
}

bool CNewTorrent::Save(const std::string& path) const {
    return DLBT_SaveTorrentFile(m_h, Utf8ToWide(path).c_str(), 0) == 0;
}
