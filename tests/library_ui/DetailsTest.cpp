// The detail panes: the information pane's thirteen rows and texts, the swarm sentences,
// the share rate, and peer and file rows written over and trimmed.
#include <gtest/gtest.h>

#include <filesystem>

#include "BtTestSupport.h"
#include "DemoSiteProcess.h"
#include "DownloadTestSupport.h"
#include "bt/DLBT.h"
#include "library_ui/ListSetup.h"
#include "library_ui/TaskDetails.h"
#include "util/TextCodec.h"

using namespace std::chrono_literals;
using testsupport::WaitFor;

namespace {

TEST(DetailTexts, InformationRules) {
    EXPECT_EQ(GroupInfoHash("0123456789abcdef0123456789abcdef01234567"),
              "01234567 89ABCDEF 01234567 89ABCDEF 01234567");
    struct Rate {
        double value;
        const char* text;
    } rates[] = {{1.23456, "1.235"}, {0.5, "0.5"}, {0, "0"}, {12345.6, "1.235e+04"}};
    for (const Rate& r : rates) EXPECT_EQ(FormatShareRate(r.value), r.text) << r.value;
    // Counts in the order of DLBT_Downloader_GetPeerNums: connected peers, swarm complete,
    // connected seeds, swarm incomplete, online seeds, online peers.
    EXPECT_EQ(SwarmSentence(3, 7, 1, 5, 2, 9),
              "共12人下载过该文件，其中7人已经完成, 当前在线 9 用户，其中2个种子； 已经连接上 3 用户, 连接上 "
              "1 种子");
    for (auto [complete, incomplete] : {std::pair{-1, 5}, std::pair{7, -1}, std::pair{-1, -1}})
        EXPECT_EQ(SwarmSentence(3, complete, 1, incomplete, 2, 9),
                  "当前在线 9 用户，其中2个种子； 已经连接上 3 用户, 1 种子");
}

class DetailsTest : public testsupport::DemoSiteSuite<DetailsTest> {
public:
    static std::vector<std::string> SiteArgs() { return {}; }  // with its seeder

protected:
    void SetUp() override {
        DemoSiteSuite::SetUp();
        SetupFileList(files);
        SetupPeerList(peers);
        SetupInfoList(info);
    }
    DLBT_HANDLE Open(const std::string& torrent, const std::string& folder) {
        return DLBT_Downloader_Initialize(Utf8ToWide(torrent).c_str(), Utf8ToWide(folder).c_str(), 0, 1, 0, 0,
                                          0, 0);
    }

    testsupport::TempDir dir;
    CProgressListCtrl files, peers, info;
    CTaskDetails details{files, peers, info};
};

// Thirteen rows with their labels; the task's rows from its downloader, the kernel's from
// the kernel; the empty rows carry no value; an unreadable hash shows "未知".
TEST_F(DetailsTest, InformationPaneRows) {
    std::filesystem::create_directories(dir / "src");
    testsupport::WriteFile(dir / "src/data.bin", bttest::PatternBytes(600000, 9));
    bttest::MakeTorrentFile(dir / "src/data.bin", dir / "data.torrent", "");
    DLBT_HANDLE h = Open(dir / "data.torrent", dir / "dl");
    ASSERT_NE(h, nullptr);
    details.RefreshInfo(ReadDownloadFigures(h), ReadKernelFigures());
    ASSERT_EQ(info.GetItemCount(), 13);
    const char* labels[13] = {"Info Hash:",
                              "文件分块信息:",
                              "",
                              "上传情况:",
                              "种子和普通用户情况:",
                              "",
                              "内核整体情况如下：",
                              "DHT:",
                              "端口:",
                              "总下载字节数:",
                              "总上传字节数:",
                              "总下载速度(/s):",
                              "总上传速度(/s):"};
    for (int k = 0; k < 13; ++k) EXPECT_EQ(info.GetItemText(k, 0), labels[k]) << k;
    EXPECT_EQ(info.GetItemText(0, 1), GroupInfoHash(bttest::InfoHashOf(dir / "data.torrent")));
    EXPECT_EQ(info.GetItemText(1, 1), "3 x 256 KB");
    EXPECT_EQ(info.GetItemText(3, 1), "速度：[0 B/s]  共上传：[0 B]  分享率：[0]");
    EXPECT_EQ(info.GetItemText(4, 1).rfind("当前在线 0 用户", 0), 0u) << "no tracker: the short sentence";
    for (int k : {2, 5, 6}) EXPECT_EQ(info.GetItemText(k, 1), "") << k;
    EXPECT_EQ(info.GetItemText(7, 1), "未启动");  // the quiet kernel runs no DHT
    DLBT_KERNEL_INFO kernel{};
    ASSERT_EQ(DLBT_GetKernelInfo(&kernel), 0);
    EXPECT_EQ(info.GetItemText(8, 1), std::to_string(kernel.port));
    EXPECT_FALSE(info.GetItemText(9, 1).empty());

    // The same rows are written over, none added.
    DLBT_Downloader_Release(h, 0);
    details.RefreshInfo(ReadDownloadFigures(h), ReadKernelFigures());
    EXPECT_EQ(info.GetItemCount(), 13);
    EXPECT_EQ(info.GetItemText(0, 1), kUnknownInfoHash);
}

// The peer pane shows the connected peers and drops rows beyond them: five rows of an
// earlier task become two with two peers (the demo site's seeder and one of ours).
TEST_F(DetailsTest, PeerRowsAreWrittenOverAndTrimmed) {
    ASSERT_TRUE(WaitFor([&] { return testsupport::SimpleGet(s_site->Url("/demo/status")) == 200; }, 30s));
    const std::string torrent = dir / "1002.torrent";
    ASSERT_TRUE(dltest::FetchTorrent(s_site->Url("/bt/torrent/1002.torrent"), torrent));
    bttest::Seeder seeder(torrent, s_site->DataFolder() + "/site/books");
    DLBT_SetDownloadSpeedLimit(2048);  // slow enough to stay connected to both seeds
    DLBT_HANDLE h = Open(torrent, dir / "dl");
    ASSERT_NE(h, nullptr);
    for (int i = 0; i < 5; ++i) {
        peers.InsertItem(i, "10.0.0." + std::to_string(i));
        peers.SetItemText(i, 1, "old");
    }
    const bool two = WaitFor(
        [&] {
            details.RefreshPeers(DownloaderPeers(h));
            return peers.GetItemCount() == 2;
        },
        60s, true);
    DLBT_SetDownloadSpeedLimit(0);
    EXPECT_TRUE(two) << seeder.Log();
    for (int i = 0; i < peers.GetItemCount(); ++i) {
        EXPECT_EQ(peers.GetItemText(i, 0), "127.0.0.1");
        EXPECT_NE(peers.GetItemText(i, 1), "old");
        EXPECT_EQ(peers.GetItemText(i, 2).substr(0, 1), " ");
        EXPECT_EQ(peers.GetItemText(i, 3).substr(peers.GetItemText(i, 3).size() - 2), "/s");
    }
    DLBT_Downloader_Release(h, 1);
    details.RefreshPeers(DownloaderPeers(h));  // no list: the pane empties
    EXPECT_EQ(peers.GetItemCount(), 0);
}

// The file pane lists the torrent's files by their last name, with size and progress,
// and drops rows beyond them.
TEST_F(DetailsTest, FileRowsAreNamedAndTrimmed) {
    std::filesystem::create_directories(dir / "book/sub");
    testsupport::WriteFile(dir / "book/a.pdf", bttest::PatternBytes(300000, 1));
    testsupport::WriteFile(dir / "book/sub/b.pdf", bttest::PatternBytes(5000, 2));
    bttest::MakeTorrentFile(dir / "book", dir / "book.torrent", "");
    DLBT_HANDLE h = Open(dir / "book.torrent", dir.path());  // the content is already there
    ASSERT_NE(h, nullptr);
    for (int i = 0; i < 4; ++i) files.InsertItem(i, "old");
    ASSERT_TRUE(WaitFor(
        [&] {
            details.RefreshFiles(ReadDownloadFiles(h));
            return files.GetItemText(0, 2) == "100.00%" && files.GetItemText(1, 2) == "100.00%";
        },
        30s, true));
    ASSERT_EQ(files.GetItemCount(), 2);
    std::vector<std::string> names = {files.GetItemText(0, 0), files.GetItemText(1, 0)};
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, std::vector<std::string>({"a.pdf", "b.pdf"}));
    const int a = files.GetItemText(0, 0) == "a.pdf" ? 0 : 1;
    EXPECT_EQ(files.GetItemText(a, 1), "293 KB");
    EXPECT_EQ(files.GetItemText(1 - a, 1), "5000 B");
    DLBT_Downloader_Release(h, 0);
}

}  // namespace
