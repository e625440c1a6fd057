// The client's kernel start-up: the port comes from conf.ini, DHT runs, no notice on
// this platform, and shutdown ends it.

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "bt/BtKernelStartup.h"
#include "bt/DLBT.h"
#include "settings/IniFile.h"

using namespace testsupport;
using namespace std::chrono_literals;

namespace {

TEST(StartBtKernel, UsesPortSettingAndStartsDht) {
    TempDir dir;
    const int port = FreeTcpPort();
    const struct {
        std::string ini;
        int expectedPort;  // 0: any port
    } cases[] = {{"[CONFIG]\nport=" + std::to_string(port) + "\n", port},
                 {"[CONFIG]\n", 0},
                 {"[CONFIG]\nport=abc\n", 0}};
    for (const auto& c : cases) {
        WriteFile(dir / "conf.ini", c.ini);
        TheIni().SetFileName(dir / "conf.ini");
        ASSERT_EQ(TheIni().ReadIniFile(), 0);
        int notices = 0;
        StartBtKernel([&](const std::string&, const std::string&) { ++notices; });
        DLBT_KERNEL_INFO info{};
        ASSERT_TRUE(WaitFor([&] { return DLBT_GetKernelInfo(&info) == 0 && info.port != 0; }, 5s)) << c.ini;
        if (c.expectedPort) EXPECT_EQ(info.port, c.expectedPort);
        EXPECT_EQ(info.dhtStarted, 1);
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
