/*
 * Keeps the set of .torrent paths that fetches have taken, each stored in its lexically normal
 * form. Reserve asks MakeLocalTorrentPath for a path and passes over any candidate already in the
 * set or reported by the caller's heldElsewhere. It records the path and returns a move-only
 * Reservation holding a raw pointer back to this object. The Reservation erases the path when it
 * is released, moved over or destroyed, which is why the destructor asserts the set is empty.
 */
#include "net/TorrentPathReservations.h"

#include <cassert>
#include <filesystem>
#include <utility>

#include "net/SiteLinks.h"
#include "util/Utf8Path.h"

namespace {

// One spelling for one place: "a//b" and "a/./b" name the same file.
std::string Normal(const std::string& path) { return PathUtf8(Utf8Path(path).lexically_normal()); }

}  // namespace

CTorrentPathReservations::Reservation::Reservation(CTorrentPathReservations* owner, std::string path)
    : m_owner(owner), m_path(std::move(path)) {}

CTorrentPathReservations::Reservation::Reservation(Reservation&& other) noexcept
    : m_owner(std::exchange(other.m_owner, nullptr)), m_path(std::move(other.m_path)) {}

CTorrentPathReservations::Reservation& CTorrentPathReservations::Reservation::operator=(
    Reservation&& other) noexcept {
    if (this != &other) {
        // Give back this object's own path first; taking over without it would leave that path in
        // the set for good.
        Release();
        m_owner = std::exchange(other.m_owner, nullptr);
        m_path = std::move(other.m_path);
    }
    return *this;
}

CTorrentPathReservations::Reservation::~Reservation() { Release(); }

void CTorrentPathReservations::Reservation::Release() {
    // Erase by the normal form, as Reserve inserted it. A moved-from Reservation has a null owner
    // and erases nothing.
    if (m_owner) m_owner->m_paths.erase(Normal(m_path));
    m_owner = nullptr;
}

CTorrentPathReservations::~CTorrentPathReservations() { assert(m_paths.empty()); }

CTorrentPathReservations::Reservation CTorrentPathReservations::Reserve(
    const std::string& saveFolder, const std::string& torrentUrl,
    const std::function<bool(const std::string&)>& heldElsewhere) {
    std::string path = MakeLocalTorrentPath(saveFolder, torrentUrl, [&](const std::string& candidate) {
        return IsReserved(candidate) || (heldElsewhere && heldElsewhere(candidate));
    });
    m_paths.insert(Normal(path));
    return Reservation(this, std::move(path));
}

bool CTorrentPathReservations::IsReserved(const std::string& path) const {
    return m_paths.count(Normal(path)) > 0;
}
