#pragma once

#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "bt/DLBT.h"

namespace bttest {

// Bytes of a deterministic pattern, so seeder and checks agree without storing data.
std::string PatternBytes(std::size_t size, unsigned seed);

// Makes `out` from `source` with the kernel's maker, announcing to `tracker` (tier 0)
// when it is not empty. Fails the test on error.
void MakeTorrentFile(const std::string& source, const std::string& out, const std::string& tracker);

std::string InfoHashOf(const std::string& torrentPath);

// opentracker on 127.0.0.1:`port`, serving only the listed info hashes (hex); ready
// once it serves them.
class Tracker {
public:
    Tracker(int port, const std::vector<std::string>& infoHashes);
    static std::string AnnounceUrl(int port) {
        return "http://127.0.0.1:" + std::to_string(port) + "/announce";
    }

private:
    bool Serves(const std::string& infoHashHex) const;

    testsupport::TempDir m_dir{true};
    int m_port = 0;
    std::unique_ptr<testsupport::ChildProcess> m_process;
};

// quorvia-cli download in another process, seeding complete data for as long as it lives.
class Seeder {
public:
    Seeder(const std::string& torrentPath, const std::string& dataFolder);
    ~Seeder();
    std::string Log() const;

private:
    std::string m_log;
    std::unique_ptr<testsupport::ChildProcess> m_process;
};

// Starts this process's kernel quietly on 127.0.0.1 (no DHT, LSD or UPnP) with a short
// poll interval.
void StartQuietKernel();

std::string WideToString(const wchar_t* text);

}  // namespace bttest
