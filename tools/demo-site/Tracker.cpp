/*
 * Answers tracker announces for the demo site. Each call checks the request, then, under the
 * mutex, prunes expired peers from that info hash's swarm, records or removes the caller, and
 * returns a bencoded dictionary with seed and leecher counts and compact peers. Swarms are keyed
 * by the raw 20-byte info hash, and the peers in them by raw peer id.
 */
#include "Tracker.h"

#include <arpa/inet.h>

namespace {

constexpr int kInterval = 60;
// Clients re-announce no sooner than their own floor (five minutes for the kernel's
// engine) whatever interval is asked for; a peer is kept well past that, or a seeder
// would drop out of its swarm between two announces.
constexpr auto kPeerLifetime = std::chrono::minutes(15);

// A bencoded string is its length, a colon, then its bytes, so "abc" becomes "3:abc".
std::string BString(const std::string& s) { return std::to_string(s.size()) + ":" + s; }

}  // namespace

std::string BencodeFailure(const std::string& reason) {
    return "d" + BString("failure reason") + BString(reason) + "e";
}

std::string DemoTracker::HandleAnnounce(const Announce& a) {
    if (a.infoHash.size() != 20) return BencodeFailure("invalid info_hash");
    if (a.peerId.size() != 20) return BencodeFailure("invalid peer_id");
    if (a.port <= 0 || a.port > 65535) return BencodeFailure("invalid port");
    in_addr addr{};
    // Only dotted IPv4 is accepted, because each compact peer entry carries exactly four address
    // bytes.
    if (inet_pton(AF_INET, a.ip.c_str(), &addr) != 1) return BencodeFailure("IPv4 peers only");

    std::lock_guard<std::mutex> lock(m_mutex);
    // operator[] creates an empty swarm for an unseen hash, so even a "stopped" announce leaves an
    // entry, which PeerCount then reports as 0.
    auto& swarm = m_swarms[a.infoHash];
    const auto now = std::chrono::steady_clock::now();
    for (auto it = swarm.begin(); it != swarm.end();)
        it = now - it->second.seen > kPeerLifetime ? swarm.erase(it) : std::next(it);
    if (a.event == "stopped") {
        swarm.erase(a.peerId);
    } else {
        Peer& p = swarm[a.peerId];
        p.ip = a.ip;
        p.port = a.port;
        // When `left` keeps its default of -1, the peer counts as a seed only on a "completed"
        // event.
        p.seed = a.left == 0 || a.event == "completed";
        p.seen = now;
    }
    int complete = 0, incomplete = 0;
    std::string peers;
    int given = 0;
    for (const auto& [id, p] : swarm) {
        (p.seed ? complete : incomplete)++;
        // The caller is counted but never sent back to itself. At most numWant other peers are
        // listed, in peer id order, and a numWant of 0 or less lists none.
        if (id == a.peerId || given >= a.numWant) continue;
        in_addr pa{};
        inet_pton(AF_INET, p.ip.c_str(), &pa);
        peers.append(reinterpret_cast<const char*>(&pa.s_addr), 4);
        peers += static_cast<char>((p.port >> 8) & 0xFF);
        peers += static_cast<char>(p.port & 0xFF);
        ++given;
    }
    // The keys are written in sorted byte order, as bencoded dictionaries require.
    return "d" + BString("complete") + "i" + std::to_string(complete) + "e" + BString("incomplete") + "i" +
           std::to_string(incomplete) + "e" + BString("interval") + "i" + std::to_string(kInterval) + "e" +
           BString("min interval") + "i10e" + BString("peers") + BString(peers) + "e";
}

int DemoTracker::PeerCount(const std::string& infoHash) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_swarms.find(infoHash);
    return it == m_swarms.end() ? 0 : static_cast<int>(it->second.size());
}
