#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>

// The site's HTTP tracker: swarms by info hash, answered in bencoding with compact
// IPv4 peers. Thread-safe (the server answers on several threads).
class DemoTracker {
public:
    struct Announce {
        std::string infoHash;  // 20 raw bytes
        std::string peerId;    // 20 raw bytes
        std::string ip;        // dotted IPv4 of the caller
        int port = 0;
        long long left = -1;
        std::string event;  // "started", "stopped", "completed" or empty
        int numWant = 50;
    };

    // The bencoded answer; a failure reason for a malformed request.
    std::string HandleAnnounce(const Announce& a);
    int PeerCount(const std::string& infoHash);

private:
    struct Peer {
        std::string ip;
        int port = 0;
        bool seed = false;
        std::chrono::steady_clock::time_point seen;
    };
    std::mutex m_mutex;
    std::map<std::string, std::map<std::string, Peer>> m_swarms;
};

std::string BencodeFailure(const std::string& reason);
