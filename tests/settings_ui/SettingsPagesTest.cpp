// The basic (113) and advanced (114) settings pages driven by control id: what they
// show from conf.ini, what "确定" stores (conf.ini on disk, the autostart entry, the
// credentials, the running kernel's limits), "取消", the random port, and the stored
// limits handed to the kernel at start.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QTest>
#include <QTimer>

#include "TestSupport.h"
#include "account/Login.h"
#include "bt/BtKernelStartup.h"
#include "bt/DLBT.h"
#include "bt/SpeedLimits.h"
#include "settings/Autostart.h"
#include "settings/CredentialStore.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "settings_ui/BaseSettingDlg.h"
#include "settings_ui/OptionDlg.h"
#include "ui/KXEdit.h"
#include "ui/KXSpinButton.h"
#include "util/AppPath.h"

using namespace std::chrono_literals;
using testsupport::TempDir;
using testsupport::WaitFor;

namespace {

std::string ConfPath() { return CIOUti::GetAppPath() + "conf.ini"; }

// What conf.ini holds on disk.
std::string OnDisk(const std::string& key) {
    CIniFile file;
    file.SetFileName(ConfPath());
    file.ReadIniFile();
    return file.GetString(kConfigSection, key, "<absent>");
}

std::string Credential(const char* prefix) {
    std::string value = "<absent>";
    LoadProtectedString(std::string(prefix) + kCredentialTag, value);
    return value;
}

class SettingsPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // No conf.ini, no autostart entry, no credentials, nobody logged in.
        std::remove(ConfPath().c_str());
        std::remove(AutostartFilePath().c_str());
        std::remove(CredentialStorePath().c_str());
        TheIni().SetFileName(ConfPath());
        TheIni().ReadIniFile();
        SetLoggedIn("", "");
    }
    void WriteConf(const std::string& text) {
        testsupport::WriteFile(ConfPath(), text);
        TheIni().ReadIniFile();
    }
    template <class Page>
    Page* MakePage() {
        auto* page = new Page();
        page->Create(&m_host);
        page->show();
        return page;
    }
    static bool Checked(CKXDialog* page, int id) { return page->Item<QCheckBox>(id)->isChecked(); }
    static void Check(CKXDialog* page, int id, bool on) { page->Item<QCheckBox>(id)->setChecked(on); }

    QWidget m_host;
};

// A quiet kernel on loopback for the limit checks: no DHT, LSD or UPnP.
class KernelRunning {
public:
    KernelRunning() { DLBT_Startup(0, L"127.0.0.1", DLBT_STARTUP_NO_LSD | DLBT_STARTUP_NO_UPNP, L"test"); }
    ~KernelRunning() { DLBT_Shutdown(); }
};

TEST_F(SettingsPagesTest, WithoutConfIniThePagesShowTheDefaults) {
    auto* base = MakePage<CBaseSettingDlg>();
    EXPECT_FALSE(Checked(base, 1104));
    EXPECT_TRUE(Checked(base, 1105));
    EXPECT_FALSE(Checked(base, 1112));
    EXPECT_TRUE(Checked(base, 1113));
    EXPECT_EQ(base->GetDlgItemText(1107), CIOUti::GetAppPath() + "Downloads/");
    EXPECT_EQ(base->GetDlgItemText(1116), "2");
    EXPECT_EQ(base->GetDlgItemText(1119), "16");
    EXPECT_EQ(base->Item<QCheckBox>(1104)->text(), QString::fromUtf8("随系统启动时运行"));

    auto* option = MakePage<COptionDlg>();
    EXPECT_EQ(option->GetDlgItemText(1115), "无限制");
    EXPECT_EQ(option->GetDlgItemText(1117), "无限制");
    for (int id : {1120, 1121, 1122}) EXPECT_TRUE(Checked(option, id)) << id;
    EXPECT_FALSE(option->GetDlgItem(1122)->isEnabled())
        << "nothing on this platform acts on the firewall box";
    EXPECT_EQ(option->GetDlgItemText(1130), "0");
}

TEST_F(SettingsPagesTest, ThePagesShowTheStoredValues) {
    TempDir folder;
    WriteConf(
        "[CONFIG]\ndirectClose=1\nautoLogin=2\nsoundPrompt=0\nsavePath=" + folder.path() +
        "\nminMem=4\nmaxMem=300\nmaxDownSpeed=无限制\nmaxUploadSpeed=50\nDHT=0\nUPnP=0\nICF=0\nport=6881\n");
    ASSERT_EQ(WriteAutostartValue("/opt/quorvia/quorvia"), S_OK);
    auto* base = MakePage<CBaseSettingDlg>();
    EXPECT_TRUE(Checked(base, 1104));
    EXPECT_FALSE(Checked(base, 1105));
    EXPECT_FALSE(Checked(base, 1112)) << "only autoLogin 1 ticks the box";
    EXPECT_FALSE(Checked(base, 1113));
    EXPECT_EQ(base->GetDlgItemText(1107), folder.path() + "/");
    EXPECT_EQ(base->GetDlgItemText(1116), "4");
    EXPECT_EQ(base->GetDlgItemText(1119), "300")
        << "a stored value outside the spin range is shown as stored";

    auto* option = MakePage<COptionDlg>();
    EXPECT_EQ(option->GetDlgItemText(1115), "无限制");
    EXPECT_EQ(option->GetDlgItemText(1117), "50");
    for (int id : {1120, 1121, 1122}) EXPECT_FALSE(Checked(option, id)) << id;
    EXPECT_EQ(option->GetDlgItemText(1130), "6881");
}

// The advanced page's boxes and the kernel's start-up read DHT and UPnP alike: a switch is
// on only when absent or 1, so a box shown unticked never leaves the switch on.
TEST_F(SettingsPagesTest, TheAdvancedPageAndTheKernelReadTheSwitchesAlike) {
    const struct {
        const char* stored;  // nullptr: absent
        bool on;
    } cases[] = {{nullptr, true}, {"1", true},    {"0", false}, {"2", false},
                 {"-1", false},   {"abc", false}, {"", false}};
    for (const auto& c : cases) {
        const std::string label = c.stored ? c.stored : "<absent>";
        WriteConf(c.stored ? std::string("[CONFIG]\nDHT=") + c.stored + "\nUPnP=" + c.stored + "\n"
                           : "[CONFIG]\n");
        auto* option = MakePage<COptionDlg>();
        const KernelStartupSettings kernel = ReadKernelStartupSettings(TheIni());
        EXPECT_EQ(Checked(option, 1120), c.on) << label;
        EXPECT_EQ(kernel.dht, c.on) << label;
        EXPECT_EQ(Checked(option, 1121), c.on) << label;
        EXPECT_EQ((kernel.flags & DLBT_STARTUP_NO_UPNP) == 0, c.on) << label;
        delete option;
    }
}

TEST_F(SettingsPagesTest, BasicPageStoresEachKey) {
    TempDir chosen;
    SetLoggedIn("读者&demo", "pw");
    WriteConf("[CONFIG]\nsavePath=/old/place\n");
    auto* base = MakePage<CBaseSettingDlg>();
    for (int id : {1104, 1105, 1112, 1113}) Check(base, id, true);
    base->SetDlgItemText(1107, chosen.path());
    base->SetDlgItemText(1116, "4");
    base->SetDlgItemText(1119, "500");
    base->SendCommand(1109);
    EXPECT_EQ(OnDisk("directClose"), "0");
    EXPECT_EQ(OnDisk("soundPrompt"), "1");
    EXPECT_EQ(OnDisk("autoLogin"), "1");
    EXPECT_EQ(OnDisk("savePath"), chosen.path());
    EXPECT_EQ(OnDisk("minMem"), "4");
    EXPECT_EQ(OnDisk("maxMem"), "500") << "stored as typed, outside the spin range";
    EXPECT_EQ(ReadAutostartValue(), GetExePath());
    const std::string entry = testsupport::ReadFile(AutostartFilePath());
    EXPECT_NE(entry.find("Hidden=false"), std::string::npos) << entry;
    EXPECT_EQ(Credential("un_"), "读者&demo");
    EXPECT_EQ(Credential("ps_"), "pw");
    EXPECT_EQ(base->GetDlgItemText(1119), "500") << "the page keeps showing its values";

    // Everything off, and a folder that is not usable: the old folder stays, the autostart
    // entry stays with an empty value, the remembered credentials stay.
    SetLoggedIn("", "");
    for (int id : {1104, 1105, 1112, 1113}) Check(base, id, false);
    base->SetDlgItemText(1107, chosen.path() + "/missing");
    base->SendCommand(1109);
    EXPECT_EQ(OnDisk("directClose"), "1");
    EXPECT_EQ(OnDisk("soundPrompt"), "0");
    EXPECT_EQ(OnDisk("autoLogin"), "0");
    EXPECT_EQ(OnDisk("savePath"), chosen.path());
    EXPECT_EQ(ReadAutostartValue(), "");
    EXPECT_NE(testsupport::ReadFile(AutostartFilePath()).find("Hidden=true"), std::string::npos);
    EXPECT_EQ(Credential("un_"), "读者&demo");

    // Auto-login ticked while nobody is logged in stores empty credentials.
    Check(base, 1112, true);
    base->SendCommand(1109);
    EXPECT_EQ(Credential("un_"), "");
    EXPECT_EQ(Credential("ps_"), "");
}

TEST_F(SettingsPagesTest, BrowseButtonPutsTheChosenFolderInTheBox) {
    TempDir chosen;
    auto* base = MakePage<CBaseSettingDlg>();
    bool seen = false;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(
            WaitFor([] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); }, 10s, true));
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        seen = dialog->windowTitle() == QString::fromUtf8("请选择保存的目录");
        dialog->setDirectory(QString::fromStdString(chosen.path()));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    base->SendCommand(1111);
    EXPECT_TRUE(seen);
    EXPECT_EQ(base->GetDlgItemText(1107), chosen.path()) << "as chosen, without an added separator";
    EXPECT_EQ(OnDisk("savePath"), "<absent>") << "nothing is stored before 确定";
}

TEST_F(SettingsPagesTest, AdvancedPageStoresAndAppliesTheLimits) {
    KernelRunning kernel;
    auto* option = MakePage<COptionDlg>();
    const struct {
        std::string down, up, port;
        std::string storedDown, storedUp, storedPort;
        int kernelDown, kernelUp;
    } cases[] = {
        {"100", " 250 ", "8080", "100", "250", "8080", 102400, 256000},
        {"无限制", "无限制", "abc", "0", "0", "0", 0, 0},          // lifts the limits set before
        {"0", "3000000", "70000", "0", "3000000", "70000", 0, 0},  // too large for the kernel: no limit
    };
    for (const auto& c : cases) {
        option->SetDlgItemText(1115, c.down);
        option->SetDlgItemText(1117, c.up);
        option->SetDlgItemText(1130, c.port);
        option->SendCommand(1132);
        EXPECT_EQ(OnDisk("maxDownSpeed"), c.storedDown) << c.down;
        EXPECT_EQ(OnDisk("maxUploadSpeed"), c.storedUp) << c.up;
        EXPECT_EQ(OnDisk("port"), c.storedPort) << c.port;
        EXPECT_EQ(DLBT_GetDownloadSpeedLimit(), c.kernelDown) << c.down;
        EXPECT_EQ(DLBT_GetUploadSpeedLimit(), c.kernelUp) << c.up;
        EXPECT_EQ(option->GetDlgItemText(1115), c.down) << "the page keeps what was typed";
    }
    Check(option, 1120, false);
    Check(option, 1121, false);
    option->SendCommand(1132);
    EXPECT_EQ(OnDisk("DHT"), "0");
    EXPECT_EQ(OnDisk("UPnP"), "0");
    EXPECT_EQ(OnDisk("ICF"), "1");
}

TEST_F(SettingsPagesTest, RandomPortIsProposedNotStored) {
    auto* option = MakePage<COptionDlg>();
    const std::time_t before = std::time(nullptr);
    option->SendCommand(1131);
    const std::string first = option->GetDlgItemText(1130);
    option->SendCommand(1131);
    const std::string second = option->GetDlgItemText(1130);
    const int port = std::atoi(first.c_str());
    EXPECT_GE(port, 1025);
    EXPECT_LE(port, 32666);
    if (std::time(nullptr) == before) EXPECT_EQ(first, second) << "same second, same port";
    EXPECT_EQ(OnDisk("port"), "<absent>");
    for (int i = 0; i < 50; ++i) {
        const int p = COptionDlg::RandomPort();
        ASSERT_TRUE(p >= 1025 && p <= 32666) << p;
    }
}

TEST_F(SettingsPagesTest, CancelPutsBackTheStoredValues) {
    WriteConf("[CONFIG]\nminMem=8\nmaxDownSpeed=0\nmaxUploadSpeed=20\nDHT=0\nport=7000\ndirectClose=1\n");
    auto* base = MakePage<CBaseSettingDlg>();
    Check(base, 1105, true);
    Check(base, 1113, false);
    base->SetDlgItemText(1116, "12");
    base->SetDlgItemText(1107, "/elsewhere");
    base->SendCommand(1110);
    EXPECT_FALSE(Checked(base, 1105));
    EXPECT_TRUE(Checked(base, 1113));
    EXPECT_EQ(base->GetDlgItemText(1116), "8");
    EXPECT_EQ(base->GetDlgItemText(1107), CIOUti::GetAppPath() + "Downloads/");

    auto* option = MakePage<COptionDlg>();
    option->SetDlgItemText(1115, "5");
    option->SetDlgItemText(1117, "无限制");
    option->SetDlgItemText(1130, "1234");
    Check(option, 1120, true);
    option->SendCommand(1133);
    EXPECT_EQ(option->GetDlgItemText(1115), "无限制");
    EXPECT_EQ(option->GetDlgItemText(1117), "20");
    EXPECT_EQ(option->GetDlgItemText(1130), "7000");
    EXPECT_FALSE(Checked(option, 1120));
    EXPECT_EQ(OnDisk("port"), "7000") << "cancel stores nothing";
}

TEST_F(SettingsPagesTest, NumberBoxesAndSpinArrows) {
    auto* base = MakePage<CBaseSettingDlg>();
    auto* maxEdit = base->Item<CKXEdit>(1119);
    auto* maxSpin = base->Item<CKXSpinButton>(1122);
    maxEdit->clear();
    QTest::keyClicks(maxEdit, "5a0-0");
    EXPECT_EQ(maxEdit->text(), "500") << "only digits can be typed";
    // The arrows step from the box's number within 16-256.
    QTest::mouseClick(maxSpin, Qt::LeftButton, {}, QPoint(maxSpin->width() / 2, 2));
    EXPECT_EQ(maxEdit->text(), "256");
    QTest::mouseClick(maxSpin, Qt::LeftButton, {}, QPoint(maxSpin->width() / 2, maxSpin->height() - 2));
    EXPECT_EQ(maxEdit->text(), "255");

    auto* option = MakePage<COptionDlg>();
    auto* downSpin = option->Item<CKXSpinButton>(1114);
    QTest::mouseClick(downSpin, Qt::LeftButton, {}, QPoint(downSpin->width() / 2, 2));
    EXPECT_EQ(option->GetDlgItemText(1115), "10") << "up from 无限制 (0)";
}

TEST(SpeedLimitsAtStart, StoredLimitsReachTheKernel) {
    TempDir dir;
    const struct {
        std::string ini;
        int down, up;
    } cases[] = {
        {"[CONFIG]\nmaxDownSpeed=100\nmaxUploadSpeed=无限制\n", 102400, 0},
        {"[CONFIG]\n", 0, 0},
        {"[CONFIG]\nmaxDownSpeed=99999999\nmaxUploadSpeed=1\n", 0, 1024},
    };
    for (const auto& c : cases) {
        testsupport::WriteFile(dir / "conf.ini", c.ini);
        TheIni().SetFileName(dir / "conf.ini");
        TheIni().ReadIniFile();
        KernelRunning kernel;
        DLBT_SetDownloadSpeedLimit(5000);
        DLBT_SetUploadSpeedLimit(5000);
        ApplyStoredSpeedLimits();
        EXPECT_EQ(DLBT_GetDownloadSpeedLimit(), c.down) << c.ini;
        EXPECT_EQ(DLBT_GetUploadSpeedLimit(), c.up) << c.ini;
    }
}

}  // namespace
