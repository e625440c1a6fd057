// The update flow against the demo site: version check, installer download with its
// signature, notices, and starting only a verified installer.
#include <gtest/gtest.h>
#include <sodium.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "DemoSiteProcess.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "update/InstallerSignature.h"
#include "update/UpdateFlow.h"
#include "update/Version.h"
#include "util/AppPath.h"
#include "util/FileSystem.h"

using namespace testsupport;
using namespace std::chrono_literals;

namespace {

// The program folder is computed once per process: point it at a private folder first.
class HomeEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        m_home = std::make_unique<TempDir>();
        setenv("QUORVIA_HOME", m_home->path().c_str(), 1);
        setenv("QUORVIA_SETUP_MARK", (m_home->path() + "/setup-ran").c_str(), 1);
    }
    void TearDown() override { m_home.reset(); }

private:
    std::unique_ptr<TempDir> m_home;
};

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new HomeEnvironment);

struct Notice {
    unsigned click;
    std::string body;
};

class FakeHost : public IUpdateHost {
public:
    int ShowNotice(unsigned click, const std::string& body) override {
        notices[++lastId] = {click, body};
        ++shown;
        return lastId;
    }
    int UpdateNotice(int id, unsigned click, const std::string& body) override {
        auto it = notices.find(id);
        if (it == notices.end()) return 0;
        it->second = {click, body};
        ++rewritten;
        return 1;
    }
    bool NoticeExists(int id) override { return notices.count(id) > 0; }
    void RestartCheckTimer(unsigned ms) override { timerMs = ms; }

    std::map<int, Notice> notices;
    int lastId = 1000;
    int shown = 0;
    int rewritten = 0;
    unsigned timerMs = 0;
};

class UpdateFlowTest : public DemoSiteSuite<UpdateFlowTest> {
protected:
    void SetUp() override {
        DemoSiteSuite::SetUp();
        if (HasFatalFailure()) return;
        TheIni().SetString(kConfigSection, "siteRoot", s_site->Root());
        TheIni().SetString(kConfigSection, "updateKey", s_site->PublicKey());
        TheIni().SetString(kConfigSection, "setupVer", "0.0.0.0");
        std::filesystem::remove(GetInstallerPath());
        std::filesystem::remove(GetInstallerSignaturePath());
        std::filesystem::remove(CIOUti::GetAppPath() + "setup-ran");
    }

    // Routes the fetchers' posted messages to the flow, as the main window does, until `done`.
    bool Pump(CUpdateFlow& flow, const std::function<bool()>& done, std::chrono::milliseconds timeout = 20s) {
        return WaitFor(
            [&] {
                for (const auto& m : queue.Take()) {
                    if (m.msg == kMsgVersionFetch) flow.OnVersionFetch(m.wParam, m.lParam);
                    if (m.msg == kMsgInstallerFetch) flow.OnInstallerFetch(m.wParam, m.lParam);
                }
                return done();
            },
            timeout);
    }

    bool HasNotice(unsigned click, const std::string& body) const {
        for (const auto& [id, n] : host.notices)
            if (n.click == click && n.body == body) return true;
        return false;
    }

    MessageQueue queue;
    FakeHost host;
};

// Timer 1 with a newer version: silent download, no progress notices, a new finished notice;
// a click then starts the verified installer.
TEST_F(UpdateFlowTest, AutomaticCheckDownloadsAndRunsVerifiedInstaller) {
    CUpdateFlow flow(host, queue);
    EXPECT_TRUE(flow.FirstTime());
    flow.OnTimer();
    EXPECT_EQ(host.timerMs, 43200000u);  // twelve hours
    EXPECT_FALSE(flow.FirstTime());
    ASSERT_TRUE(Pump(flow, [&] { return host.shown > 0; }));
    EXPECT_EQ(flow.PendingVersion(), "");
    ASSERT_EQ(host.notices.size(), 1u);
    EXPECT_TRUE(HasNotice(kMsgRunInstaller, "悦卷阅读器发现新版本\r\n  请点这里开始安装"));
    EXPECT_EQ(flow.UpdateNoticeId(), host.lastId);
    EXPECT_EQ(TheIni().GetString(kConfigSection, "setupVer", ""), "1.0.0.2");
    std::string installer;
    ASSERT_TRUE(ReadWholeFile(GetInstallerPath(), installer));
    EXPECT_EQ(installer.rfind("#!/bin/sh", 0), 0u);

    EXPECT_TRUE(flow.OnRunInstaller());
    EXPECT_TRUE(WaitFor([] { return FileExists(CIOUti::GetAppPath() + "setup-ran"); }, 10s));
}

// An installer already downloaded for the server's version is offered, not fetched again.
TEST_F(UpdateFlowTest, ExistingInstallerIsOffered) {
    WriteFile(GetInstallerPath(), "old");
    TheIni().SetString(kConfigSection, "setupVer", "1.0.0.2");
    CUpdateFlow flow(host, queue);
    flow.OnTimer();
    ASSERT_TRUE(Pump(flow, [&] { return host.shown > 0; }));
    EXPECT_TRUE(HasNotice(kMsgRunInstaller, "悦卷阅读器发现新版本\r\n   请点击这里安装"));
    EXPECT_EQ(flow.PendingVersion(), "");
    EXPECT_EQ(ReadFile(GetInstallerPath()), "old");
}

// An installer whose signature does not verify with the configured key is never run.
TEST_F(UpdateFlowTest, BadOrMissingSignatureIsNotRun) {
    TheIni().SetString(kConfigSection, "updateKey", kDefaultUpdateKey);  // not the demo site's key
    CUpdateFlow flow(host, queue);
    flow.OnStartDownload("1.0.0.2");
    ASSERT_TRUE(Pump(flow, [&] { return flow.PendingVersion().empty(); }));
    EXPECT_TRUE(HasNotice(kMsgRunInstaller, "悦卷阅读器发现新版本\r\n  但下载失败！"));
    EXPECT_EQ(TheIni().GetString(kConfigSection, "setupVer", ""), "0.0.0.0");
    // The click is checked on the worker; a second click meanwhile is not another check.
    EXPECT_TRUE(flow.OnRunInstaller());
    EXPECT_FALSE(flow.OnRunInstaller());
    ASSERT_TRUE(Pump(flow, [&] {
        return HasNotice(kMsgNoticeInfo, "安装程序未通过签名校验，已拒绝运行！\r\n请稍后重新检查更新。");
    }));

    // With the right key but the signature gone: still refused.
    TheIni().SetString(kConfigSection, "updateKey", s_site->PublicKey());
    std::filesystem::remove(GetInstallerSignaturePath());
    host.notices.clear();
    EXPECT_TRUE(flow.OnRunInstaller());
    ASSERT_TRUE(Pump(flow, [&] {
        return HasNotice(kMsgNoticeInfo, "安装程序未通过签名校验，已拒绝运行！\r\n请稍后重新检查更新。");
    }));
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(FileExists(CIOUti::GetAppPath() + "setup-ran"));
}

// An installer whose signature verifies but that this system cannot run (a Windows
// program) is told as such, with the reason, not as a bad signature.
TEST_F(UpdateFlowTest, VerifiedInstallerThatCannotStartSaysWhy) {
    ASSERT_GE(sodium_init(), 0);
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    const std::string program =
        std::string("MZ\x90\0\x03\0\0\0", 8) + "This program cannot be run in DOS mode.";
    WriteFile(GetInstallerPath(), program);
    WriteFile(GetInstallerSignaturePath(), SignInstaller("1.0.0.2", program, sk));
    TheIni().SetString(kConfigSection, "setupVer", "1.0.0.2");
    char hex[2 * crypto_sign_PUBLICKEYBYTES + 1];
    TheIni().SetString(kConfigSection, "updateKey", sodium_bin2hex(hex, sizeof hex, pk, sizeof pk));
    CUpdateFlow flow(host, queue);
    EXPECT_TRUE(flow.OnRunInstaller());
    ASSERT_TRUE(Pump(flow, [&] { return host.shown > 0; }));
    ASSERT_EQ(host.notices.size(), 1u);
    EXPECT_EQ(host.notices.begin()->second.click, 1033u);
    EXPECT_EQ(host.notices.begin()->second.body, "安装程序无法启动：它不是能在本系统上运行的程序。");
}

// An older installer served again with its valid signature (the form that signed only its
// bytes, or the one for its own older version) under a higher ver.txt: downloaded, refused,
// never kept as the new version nor run. A kept installer not newer than the program is
// not run either.
TEST_F(UpdateFlowTest, ReplayedOlderInstallerIsRefused) {
    ASSERT_GE(sodium_init(), 0);
    // The site's key, known here so that the test signs as the site once did.
    const std::string seedHex(64, '7');
    unsigned char seed[crypto_sign_SEEDBYTES], pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    ASSERT_EQ(sodium_hex2bin(seed, sizeof seed, seedHex.c_str(), seedHex.size(), nullptr, nullptr, nullptr),
              0);
    crypto_sign_seed_keypair(pk, sk, seed);
    TempDir work;
    const std::string installer = "#!/bin/sh\necho ran > \"$QUORVIA_SETUP_MARK\"\n";
    WriteFile(work / "Setup.exe", installer);
    unsigned char bytesOnly[crypto_sign_BYTES];
    crypto_sign_detached(bytesOnly, nullptr, reinterpret_cast<const unsigned char*>(installer.data()),
                         installer.size(), sk);
    const std::pair<const char*, std::string> signatures[] = {
        {"bytes only", std::string(reinterpret_cast<char*>(bytesOnly), sizeof bytesOnly)},
        {"its own older version", SignInstaller("1.0.0.2", installer, sk)},
    };
    for (const auto& [what, signature] : signatures) {
        SCOPED_TRACE(what);
        WriteFile(work / "Setup.exe.sig", signature);
        DemoSiteProcess site({"--no-seed", "--version-text", "1.0.0.9", "--installer-key", seedHex,
                              "--installer", work / "Setup.exe", "--installer-signature",
                              work / "Setup.exe.sig"});
        ASSERT_TRUE(site.ready());
        TheIni().SetString(kConfigSection, "siteRoot", site.Root());
        TheIni().SetString(kConfigSection, "updateKey", site.PublicKey());
        host.notices.clear();
        CUpdateFlow flow(host, queue);
        const std::string version = flow.CheckUpdateNow(true);
        ASSERT_EQ(version, "1.0.0.9");
        flow.OnStartDownload(version);
        ASSERT_TRUE(Pump(flow, [&] { return flow.PendingVersion().empty(); }));
        EXPECT_TRUE(HasNotice(kMsgRunInstaller, "悦卷阅读器发现新版本\r\n  但下载失败！"));
        EXPECT_EQ(TheIni().GetString(kConfigSection, "setupVer", ""), "0.0.0.0");
        EXPECT_EQ(ReadFile(GetInstallerPath()), installer) << "the download itself went through";
        // A click on that notice: it was kept as no version it is signed for, so it never runs.
        EXPECT_TRUE(flow.OnRunInstaller());
        ASSERT_TRUE(Pump(flow, [&] { return HasNotice(kMsgNoticeInfo, kNoticeBadSignature); }));
        EXPECT_FALSE(FileExists(CIOUti::GetAppPath() + "setup-ran"));
    }

    // Kept as the program's own version, validly signed for it: still not run.
    WriteFile(GetInstallerSignaturePath(), SignInstaller("1.0.0.1", installer, sk));
    TheIni().SetString(kConfigSection, "setupVer", "1.0.0.1");
    host.notices.clear();
    CUpdateFlow flow(host, queue);
    EXPECT_TRUE(flow.OnRunInstaller());
    ASSERT_TRUE(Pump(flow, [&] { return !host.notices.empty(); }));
    ASSERT_EQ(host.notices.size(), 1u);
    EXPECT_EQ(host.notices.begin()->second.body, "安装程序的版本不比正在使用的新，已拒绝运行！");
    EXPECT_FALSE(FileExists(CIOUti::GetAppPath() + "setup-ran"));
}

// The manual path: check, then the start-download message twice while the download runs.
TEST_F(UpdateFlowTest, ManualDownloadShowsOneProgressNotice) {
    CUpdateFlow flow(host, queue);
    const std::string version = flow.CheckUpdateNow(true);
    EXPECT_EQ(version, "1.0.0.2");
    EXPECT_EQ(host.shown, 0);
    flow.OnStartDownload(version);
    flow.OnStartDownload(version);
    EXPECT_TRUE(flow.ProgressFlag());
    EXPECT_EQ(host.shown, 1);
    EXPECT_TRUE(HasNotice(kMsgNoticeInfo, "悦卷阅读器发现新版本\r\n  正在下载..."));
    ASSERT_TRUE(Pump(flow, [&] { return flow.PendingVersion().empty(); }));
    EXPECT_EQ(host.shown, 1);
    EXPECT_GE(host.rewritten, 2);  // progress, then finished
    ASSERT_EQ(host.notices.size(), 1u);
    EXPECT_EQ(host.notices.begin()->second.body, "悦卷阅读器发现新版本\r\n  请点这里开始安装");
    EXPECT_EQ(host.notices.begin()->second.click, 1030u);
}

TEST_F(UpdateFlowTest, ManualCheckNotices) {
    CUpdateFlow flow(host, queue);
    TheIni().SetString(kConfigSection, "siteRoot", "http://127.0.0.1:" + std::to_string(FreeTcpPort()));
    EXPECT_EQ(flow.CheckUpdateNow(true), "");
    EXPECT_TRUE(HasNotice(kMsgNoticeInfo, "连接服务器失败，请稍后重试！"));
    EXPECT_EQ(flow.CheckUpdateNow(false), "");
    EXPECT_EQ(host.shown, 1);

    // The automatic check of an unreachable site.
    flow.OnTimer();
    ASSERT_TRUE(Pump(flow, [&] { return host.shown == 2; }));
    EXPECT_TRUE(HasNotice(kMsgNoticeInfo, "检测悦卷下载器最新版失败，请检查网络或者稍后重试！"));

    DemoSiteProcess current({"--no-seed", "--version-text", "1.0.0.1"});
    ASSERT_TRUE(current.ready());
    TheIni().SetString(kConfigSection, "siteRoot", current.Root());
    EXPECT_EQ(flow.CheckUpdateNow(true), "");
    EXPECT_TRUE(HasNotice(kMsgNoticeInfo, "您使用的是悦卷网下载阅读器的最新版本！"));
}

}  // namespace
