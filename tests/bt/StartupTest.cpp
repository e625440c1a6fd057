// The client's kernel start-up: the port and the DHT, UPnP and local-discovery switches
// come from conf.ini, no notice on this platform, and shutdown ends it. The kernel is
// only ever started here with all three switches off: nothing leaves this machine.

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "bt/BtKernelStartup.h"
#include "bt/DLBT.h"
#include "settings/IniFile.h"

using namespace testsupport;
using namespace std::chrono_literals;

namespace {

constexpr const char* kQuiet = "DHT=0\nUPnP=0\nLSD=0\n";

void LoadIni(CIniFile& ini, const TempDir& dir, const std::string& text) {
    WriteFile(dir / "conf.ini", text);
    ini.SetFileName(dir / "conf.ini");
    ASSERT_EQ(ini.ReadIniFile(), 0);
}

TEST(StartBtKernel, ReadsTheSwitchesAndThePort) {
    TempDir dir;
    const struct {
        std::string config;
        int port;
        bool dht;
        unsigned flags;
    } cases[] = {
        {"", 0, true, 0},  // every switch defaults to on
        {"port=6881\nDHT=1\nUPnP=1\nLSD=1\n", 6881, true, 0},
        {"DHT=0\n", 0, false, 0},
        {"UPnP=0\n", 0, true, DLBT_STARTUP_NO_UPNP},
        {"LSD=0\n", 0, true, DLBT_STARTUP_NO_LSD},
        {"port=70000\nDHT=0\nUPnP=0\nLSD=0\n", 0, false, DLBT_STARTUP_NO_UPNP | DLBT_STARTUP_NO_LSD},
        {"port=-1\ndht=0\nupnp=0\nlsd=0\n", 0, false, DLBT_STARTUP_NO_UPNP | DLBT_STARTUP_NO_LSD},
        // Only 1 is on, as the settings page shows it.
        {"DHT=2\nUPnP=2\nLSD=abc\n", 0, false, DLBT_STARTUP_NO_UPNP | DLBT_STARTUP_NO_LSD},
    };
    for (const auto& c : cases) {
        CIniFile ini;
        LoadIni(ini, dir, "[CONFIG]\n" + c.config);
        const KernelStartupSettings s = ReadKernelStartupSettings(ini);
        EXPECT_EQ(s.port, c.port) << c.config;
        EXPECT_EQ(s.dht, c.dht) << c.config;
        EXPECT_EQ(s.flags, c.flags) << c.config;
    }
}

TEST(StartBtKernel, StartsOnThePortSettingWithTheSwitchesOff) {
    TempDir dir;
    const int port = FreeTcpPort();
    const struct {
        std::string ini;
        int expectedPort;  // 0: any port
    } cases[] = {{"[CONFIG]\nport=" + std::to_string(port) + "\n" + kQuiet, port},
                 {std::string("[CONFIG]\n") + kQuiet, 0},
                 {std::string("[CONFIG]\nport=abc\n") + kQuiet, 0}};
    for (const auto& c : cases) {
        LoadIni(TheIni(), dir, c.ini);
        int notices = 0;
        StartBtKernel([&](const std::string&, const std::string&) { ++notices; });
        DLBT_KERNEL_INFO info{};
        ASSERT_TRUE(WaitFor([&] { return DLBT_GetKernelInfo(&info) == 0 && info.port != 0; }, 5s)) << c.ini;
        if (c.expectedPort) {
            EXPECT_EQ(info.port, c.expectedPort);
        }
        EXPECT_EQ(info.dhtStarted, 0) << "DHT=0 starts no DHT";
        EXPECT_EQ(notices, 0);
        const auto start = std::chrono::steady_clock::now();
        DLBT_Shutdown();
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
        EXPECT_EQ(DLBT_GetKernelInfo(&info), -1);
    }
}

TEST(StartBtKernel, NoticeText) {
    const std::string text = ConnectionLimitNoticeText(10);
    EXPECT_NE(text.find("原来的连接限制数为10，现在改为了256"), std::string::npos);
    EXPECT_EQ(text.rfind("检测到您系统上的连接数需要优化，为了更好的下载效果，\r\n 已自动进行了系统优化", 0),
              0u);
}

}  // namespace
