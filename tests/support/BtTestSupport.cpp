#include "BtTestSupport.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <thread>

#include "bt/BtKernelStartup.h"
#include "bt/TorrentSummary.h"
#include "util/FileSystem.h"
#include "util/TextCodec.h"

namespace bttest {

std::string PatternBytes(std::size_t size, unsigned seed) {
    std::string data(size, '\0');
    std::uint32_t x = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        data[i] = static_cast<char>(x >> 24);
    }
    return data;
}

void MakeTorrentFile(const std::string& source, const std::string& out, const std::string& tracker) {
    DLBT_HANDLE t =
        DLBT_CreateTorrent(262144, Utf8ToWide(source).c_str(), L"tester", L"", L"", 0, nullptr, nullptr);
    ASSERT_NE(t, nullptr) << source;
    if (!tracker.empty()) {
        ASSERT_EQ(DLBT_AddTracker(t, Utf8ToWide(tracker).c_str(), 0), 0);
    }
    ASSERT_EQ(DLBT_SaveTorrentFile(t, Utf8ToWide(out).c_str(), 0), 0);
    DLBT_ReleaseTorrent(t);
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
    const std::string whitelist = m_dir / "whitelist";
    testsupport::WriteFile(whitelist, list);
    ::chmod(whitelist.c_str(), 0644);
    const std::string portText = std::to_string(m_port);
    m_process = std::make_unique<testsupport::ChildProcess>(
        "opentracker",
        std::vector<std::string>{"-i", "127.0.0.1", "-p", portText, "-P", portText, "-w", whitelist},
        std::map<std::string, std::string>{}, m_dir / "tracker.log");
    EXPECT_TRUE(m_process->started());
    // It reads its whitelist a moment after it starts listening.
    testsupport::WaitFor([] { return false; }, std::chrono::milliseconds(1000));
}

Seeder::Seeder(const std::string& torrentPath, const std::string& dataFolder) {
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
    m_process->Kill(SIGTERM);
    m_process->Wait(std::chrono::seconds(15));
}

std::string Seeder::Log() const {
    std::string text;
    ReadWholeFile(m_log, text);
    return text;
}

void StartQuietKernel() {
    ASSERT_EQ(DLBT_Startup(0, L"127.0.0.1", DLBT_STARTUP_NO_LSD | DLBT_STARTUP_NO_UPNP, kKernelAppId), 1);
    DLBT_SetPollInterval(100);
}

std::string WideToString(const wchar_t* text) { return WideToUtf8(text); }

}  // namespace bttest
