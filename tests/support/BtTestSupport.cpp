/*
 * Helpers for the BitTorrent tests: they make repeatable data, build torrent files with the
 * kernel's maker, read back info hashes, and run opentracker and a quorvia-cli seeder as child
 * processes. A Tracker writes its whitelist into its own temporary folder. It then blocks until
 * the tracker answers a raw HTTP announce for the first listed hash. A Seeder blocks until its log
 * reports seeding, and its destructor stops the child. StartQuietKernel starts this process's own
 * kernel on loopback.
 */
#include "BtTestSupport.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "bt/BtKernelStartup.h"
#include "bt/NewTorrent.h"
#include "bt/TorrentSummary.h"
#include "util/FileSystem.h"
#include "util/TextCodec.h"

namespace bttest {

std::string PatternBytes(std::size_t size, unsigned seed) {
    std::string data(size, '\0');
    // Seed 0 starts the state at 1.
    std::uint32_t x = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < size; ++i) {
        // Each step is a 32-bit linear congruential update that wraps modulo 2^32.
        x = x * 1664525u + 1013904223u;
        // Only the top 8 bits are used, because the low bits of such a generator repeat with short
        // periods.
        data[i] = static_cast<char>(x >> 24);
    }
    return data;
}

void MakeTorrentFile(const std::string& source, const std::string& out, const std::string& tracker) {
    // Pieces are 262144 bytes.
    std::optional<CNewTorrent> t = CNewTorrent::Make(source, 262144, {"tester", "", "", false});
    ASSERT_TRUE(t) << source;
    if (!tracker.empty()) {
        ASSERT_TRUE(t->AddTracker(tracker, 0));
    }
    ASSERT_TRUE(t->Save(out));
}

std::string InfoHashOf(const std::string& torrentPath) {
    TorrentSummary s;
    std::string error;
    EXPECT_TRUE(ReadTorrentSummary(torrentPath, s, error)) << error;
    return s.infoHash;
}

Tracker::Tracker(int port, const std::vector<std::string>& infoHashes) : m_port(port) {
    std::string list;
    for (const auto& h : infoHashes) list += h + "\n";
    // m_dir is declared before the other members, so it already exists when the constructor body
    // runs.
    const std::string whitelist = m_dir / "whitelist";
    testsupport::WriteFile(whitelist, list);
    ::chmod(whitelist.c_str(), 0644);
    const std::string portText = std::to_string(m_port);
    m_process = std::make_unique<testsupport::ChildProcess>(
        "opentracker",
        std::vector<std::string>{"-i", "127.0.0.1", "-p", portText, "-P", portText, "-w", whitelist},
        std::map<std::string, std::string>{}, m_dir / "tracker.log");
    EXPECT_TRUE(m_process->started());
    // It reads its whitelist a moment after it starts listening, and refuses the listed
    // torrents until then.
    if (!infoHashes.empty()) {
        // Only the first hash is probed, on the view that one served hash means the whole
        // whitelist has been read.
        EXPECT_TRUE(
            testsupport::WaitFor([&] { return Serves(infoHashes.front()); }, std::chrono::seconds(30)))
            << testsupport::ReadFile(m_dir / "tracker.log");
    }
}

// One announce that leaves no peer behind ("stopped"); true when the tracker answers it
// as a torrent it serves.
bool Tracker::Serves(const std::string& infoHashHex) const {
    std::string query = "/announce?info_hash=";
    // Each pair of hex digits becomes one percent-escaped byte, so "ab12" gives "%ab%12". An odd
    // last digit is dropped.
    for (std::size_t i = 0; i + 1 < infoHashHex.size(); i += 2) query += "%" + infoHashHex.substr(i, 2);
    query += "&peer_id=-QVTEST-000000000000&port=1&uploaded=0&downloaded=0&left=0&numwant=0&event=stopped";
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(m_port));
    std::string reply;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        // HTTP/1.0 makes the server close the connection after replying, so the recv loop ends at
        // end of stream.
        const std::string request = "GET " + query + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
        // MSG_NOSIGNAL turns a closed peer into a failed send instead of a SIGPIPE that would kill
        // the test process.
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(request.size())) {
            char buf[4096];
            for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;)
                reply.append(buf, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    // The tracker only counts as serving the torrent when the status is 200 and the bencoded reply
    // carries no failure reason.
    return reply.find(" 200 ") != std::string::npos && reply.find("failure reason") == std::string::npos;
}

Seeder::Seeder(const std::string& torrentPath, const std::string& dataFolder) {
    // The log sits beside the data folder, so each seeder gets its own log.
    m_log = dataFolder + ".seeder.log";
    m_process = std::make_unique<testsupport::ChildProcess>(
        testsupport::BinDir() + "/quorvia-cli",
        std::vector<std::string>{"download", torrentPath, "--save", dataFolder, "--local", "--seed-seconds",
                                 "600"},
        std::map<std::string, std::string>{}, m_log);
    EXPECT_TRUE(m_process->started());
    // Ready once it has checked its data and announced itself.
    EXPECT_TRUE(testsupport::WaitFor([&] { return Log().find("seeding") != std::string::npos; },
                                     std::chrono::seconds(60)))
        << Log();
}

Seeder::~Seeder() {
    // SIGTERM lets the seeder shut down in order. The wait is capped at 15 seconds so a hung child
    // cannot stall the tests.
    m_process->Kill(SIGTERM);
    m_process->Wait(std::chrono::seconds(15));
}

std::string Seeder::Log() const {
    std::string text;
    ReadWholeFile(m_log, text);
    return text;
}

void StartQuietKernel() {
    ASSERT_TRUE(StartKernelSession(0, "127.0.0.1", DLBT_STARTUP_NO_LSD | DLBT_STARTUP_NO_UPNP));
    DLBT_SetPollInterval(100);
}

std::string WideToString(const wchar_t* text) { return WideToUtf8(text); }

}  // namespace bttest
