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
#include "platform/linux/DesktopFiles.h"
#include "settings/Autostart.h"
#include "settings/CredentialStore.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "settings_ui/BaseSettingDlg.h"
#include "settings_ui/OptionDlg.h"
#include "settings_ui/SettingsIds.h"
#include "ui/KXEdit.h"
#include "ui/KXSpinButton.h"
#include "util/AppPath.h"

using namespace std::chrono_literals;
using qv::platform::xdg::AutostartFilePath;
using qv::platform::xdg::CredentialStorePath;
using testsupport::TempDir;
using testsupport::WaitFor;

namespace {

namespace B = BaseSettingIds;
namespace O = OptionIds;

// conf.ini lives in the application folder, the file the pages save into through TheIni().
std::string ConfPath() { return CIOUti::GetAppPath() + "conf.ini"; }

// What conf.ini holds on disk.
std::string OnDisk(const std::string& key) {
    // A separate store reads the file afresh, so the checks see what reached disk rather than what
    // TheIni() holds in memory; an absent key gives "<absent>".
    CIniFile file;
    file.SetFileName(ConfPath());
    file.ReadIniFile();
    return file.GetString(kConfigSection, key, "<absent>");
}

// Credentials are kept under the prefix followed by kCredentialTag; when loading fails the output
// is left alone, so "<absent>" stays.
std::string Credential(const char* prefix) {
    std::string value = "<absent>";
    LoadProtectedString(std::string(prefix) + kCredentialTag, value);
    return value;
}

class SettingsPagesTest : public ::testing::Test {
protected:
    // Removing the files and then re-reading resets the shared TheIni() to an empty store, so each
    // test starts from the defaults whatever earlier tests saved.
    void SetUp() override {
        // No conf.ini, no autostart entry, no credentials, nobody logged in.
        std::remove(ConfPath().c_str());
        std::remove(AutostartFilePath().c_str());
        std::remove(CredentialStorePath().c_str());
        TheIni().SetFileName(ConfPath());
        TheIni().ReadIniFile();
        SetLoggedIn("", "");
    }
    // TheIni() is reloaded after each write; pages created afterwards read the new text instead of
    // the previous contents.
    void WriteConf(const std::string& text) {
        testsupport::WriteFile(ConfPath(), text);
        TheIni().ReadIniFile();
    }
    // Each call makes a new page against m_host and shows it; pages are not deleted here, only in
    // the loop that makes one page per case.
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
    // With no conf.ini, close-to-tray and sound are ticked because their absent keys read as on,
    // while autostart and auto-login are not.
    EXPECT_FALSE(Checked(base, B::kAutostart));
    EXPECT_TRUE(Checked(base, B::kCloseToTray));
    EXPECT_FALSE(Checked(base, B::kAutoLogin));
    EXPECT_TRUE(Checked(base, B::kSound));
    // The default folder is the application folder's Downloads/, shown with its trailing
    // separator.
    EXPECT_EQ(base->GetDlgItemString(B::kFolderEdit), CIOUti::GetAppPath() + "Downloads/");
    EXPECT_EQ(base->GetDlgItemString(B::kMinEdit), "2");
    EXPECT_EQ(base->GetDlgItemString(B::kMaxEdit), "16");
    EXPECT_EQ(base->Item<QCheckBox>(B::kAutostart)->text(), QString::fromUtf8("随系统启动时运行"));

    auto* option = MakePage<COptionDlg>();
    EXPECT_EQ(option->GetDlgItemString(O::kDownEdit), "无限制");
    EXPECT_EQ(option->GetDlgItemString(O::kUpEdit), "无限制");
    for (int id : {O::kDht, O::kUpnp, O::kFirewall}) EXPECT_TRUE(Checked(option, id)) << id;
    // The firewall box shows its absent-means-on state but is disabled.
    EXPECT_FALSE(option->GetDlgItem(O::kFirewall)->isEnabled())
        << "nothing on this platform acts on the firewall box";
    // An absent port is shown as 0.
    EXPECT_EQ(option->GetDlgItemString(O::kPortEdit), "0");
}

TEST_F(SettingsPagesTest, ThePagesShowTheStoredValues) {
    TempDir folder;
    WriteConf(
        "[CONFIG]\ndirectClose=1\nautoLogin=2\nsoundPrompt=0\nsavePath=" + folder.path() +
        "\nminMem=4\nmaxMem=300\nmaxDownSpeed=无限制\nmaxUploadSpeed=50\nDHT=0\nUPnP=0\nICF=0\nport=6881\n");
    ASSERT_EQ(WriteAutostartValue("/opt/quorvia/quorvia"), qv::Result::Ok);
    auto* base = MakePage<CBaseSettingDlg>();
    EXPECT_TRUE(Checked(base, B::kAutostart));
    EXPECT_FALSE(Checked(base, B::kCloseToTray));
    // autoLogin=2 is not the on value 1, so the box stays unticked, by the same rule the switch
    // readers use.
    EXPECT_FALSE(Checked(base, B::kAutoLogin)) << "only autoLogin 1 ticks the box";
    EXPECT_FALSE(Checked(base, B::kSound));
    // The stored folder is shown with a '/' added at its end.
    EXPECT_EQ(base->GetDlgItemString(B::kFolderEdit), folder.path() + "/");
    EXPECT_EQ(base->GetDlgItemString(B::kMinEdit), "4");
    EXPECT_EQ(base->GetDlgItemString(B::kMaxEdit), "300")
        << "a stored value outside the spin range is shown as stored";

    auto* option = MakePage<COptionDlg>();
    EXPECT_EQ(option->GetDlgItemString(O::kDownEdit), "无限制");
    EXPECT_EQ(option->GetDlgItemString(O::kUpEdit), "50");
    for (int id : {O::kDht, O::kUpnp, O::kFirewall}) EXPECT_FALSE(Checked(option, id)) << id;
    EXPECT_EQ(option->GetDlgItemString(O::kPortEdit), "6881");
}

// The advanced page's boxes and the kernel's start-up read DHT and UPnP alike: a switch is
// on only when absent or 1, so a box shown unticked never leaves the switch on.
TEST_F(SettingsPagesTest, TheAdvancedPageAndTheKernelReadTheSwitchesAlike) {
    // Each case writes the same text to DHT and UPnP, then compares the page's boxes with
    // ReadKernelStartupSettings over the same store; the kernel side shows UPnP as on by leaving
    // DLBT_STARTUP_NO_UPNP out of its flags.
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
        EXPECT_EQ(Checked(option, O::kDht), c.on) << label;
        EXPECT_EQ(kernel.dht, c.on) << label;
        EXPECT_EQ(Checked(option, O::kUpnp), c.on) << label;
        EXPECT_EQ((kernel.flags & DLBT_STARTUP_NO_UPNP) == 0, c.on) << label;
        // Every case gets a new page that reads the rewritten store, and the old page is deleted
        // so seven pages do not pile up.
        delete option;
    }
}

TEST_F(SettingsPagesTest, BasicPageStoresEachKey) {
    TempDir chosen;
    // The logged-in name mixes non-ASCII text with '&', so the stored credential must come back
    // exactly as given.
    SetLoggedIn("读者&demo", "pw");
    WriteConf("[CONFIG]\nsavePath=/old/place\n");
    auto* base = MakePage<CBaseSettingDlg>();
    for (int id : {B::kAutostart, B::kCloseToTray, B::kAutoLogin, B::kSound}) Check(base, id, true);
    base->SetDlgItemString(B::kFolderEdit, chosen.path());
    base->SetDlgItemString(B::kMinEdit, "4");
    base->SetDlgItemString(B::kMaxEdit, "500");
    base->SendCommand(B::kConfirm);
    // Close-to-tray ticked stores directClose as 0, the opposite digit to the box.
    EXPECT_EQ(OnDisk("directClose"), "0");
    EXPECT_EQ(OnDisk("soundPrompt"), "1");
    EXPECT_EQ(OnDisk("autoLogin"), "1");
    EXPECT_EQ(OnDisk("savePath"), chosen.path());
    EXPECT_EQ(OnDisk("minMem"), "4");
    EXPECT_EQ(OnDisk("maxMem"), "500") << "stored as typed, outside the spin range";
    // A ticked autostart box stores the running program's path and makes the entry visible with
    // Hidden=false.
    EXPECT_EQ(ReadAutostartValue(), GetExePath());
    const std::string entry = testsupport::ReadFile(AutostartFilePath());
    EXPECT_NE(entry.find("Hidden=false"), std::string::npos) << entry;
    // A ticked auto-login box stores the current login's name and password as the remembered
    // credentials.
    EXPECT_EQ(Credential("un_"), "读者&demo");
    EXPECT_EQ(Credential("ps_"), "pw");
    EXPECT_EQ(base->GetDlgItemString(B::kMaxEdit), "500") << "the page keeps showing its values";

    // Everything off, and a folder that is not usable: the old folder stays, the autostart
    // entry stays with an empty value, the remembered credentials stay.
    SetLoggedIn("", "");
    for (int id : {B::kAutostart, B::kCloseToTray, B::kAutoLogin, B::kSound}) Check(base, id, false);
    // A folder that does not exist is not stored, so savePath keeps the folder saved on the first
    // confirm.
    base->SetDlgItemString(B::kFolderEdit, chosen.path() + "/missing");
    base->SendCommand(B::kConfirm);
    EXPECT_EQ(OnDisk("directClose"), "1");
    EXPECT_EQ(OnDisk("soundPrompt"), "0");
    EXPECT_EQ(OnDisk("autoLogin"), "0");
    EXPECT_EQ(OnDisk("savePath"), chosen.path());
    EXPECT_EQ(ReadAutostartValue(), "");
    EXPECT_NE(testsupport::ReadFile(AutostartFilePath()).find("Hidden=true"), std::string::npos);
    // Unticking auto-login leaves the remembered credentials in place.
    EXPECT_EQ(Credential("un_"), "读者&demo");

    // Auto-login ticked while nobody is logged in stores empty credentials.
    Check(base, B::kAutoLogin, true);
    // With nobody logged in, the confirm overwrites the remembered pair with empty strings, which
    // still load successfully.
    base->SendCommand(B::kConfirm);
    EXPECT_EQ(Credential("un_"), "");
    EXPECT_EQ(Credential("ps_"), "");
}

TEST_F(SettingsPagesTest, BrowseButtonPutsTheChosenFolderInTheBox) {
    TempDir chosen;
    auto* base = MakePage<CBaseSettingDlg>();
    bool seen = false;
    // The folder dialog runs modally inside SendCommand, so this handler is queued on the event
    // loop beforehand; it waits up to 10 seconds for the dialog to become the active modal widget,
    // records its title, sets the folder and accepts it.
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(
            WaitFor([] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); }, 10s, true));
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        seen = dialog->windowTitle() == QString::fromUtf8("请选择保存的目录");
        dialog->setDirectory(QString::fromStdString(chosen.path()));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    base->SendCommand(B::kBrowse);
    EXPECT_TRUE(seen);
    // Unlike the stored folder shown when the page opens, the chosen path appears with no trailing
    // separator.
    EXPECT_EQ(base->GetDlgItemString(B::kFolderEdit), chosen.path())
        << "as chosen, without an added separator";
    EXPECT_EQ(OnDisk("savePath"), "<absent>") << "nothing is stored before 确定";
}

TEST_F(SettingsPagesTest, AdvancedPageStoresAndAppliesTheLimits) {
    KernelRunning kernel;
    auto* option = MakePage<COptionDlg>();
    // Each case types down, up and port, confirms, and then checks both the disk and the running
    // kernel. The kernel takes bytes per second, so 100 becomes 100 × 1024 = 102400 and " 250 " is
    // stored trimmed as 250 and applied as 256000.
    const struct {
        std::string down, up, port;
        std::string storedDown, storedUp, storedPort;
        int kernelDown, kernelUp;
    } cases[] = {
        {"100", " 250 ", "8080", "100", "250", "8080", 102400, 256000},
        {"无限制", "无限制", "abc", "0", "0", "0", 0, 0},          // lifts the limits set before
        {"0", "3000000", "70000", "0", "3000000", "70000", 0, 0},  // too large for the kernel: no limit
    };
    // Cases run in order on one page: the second proves that 无限制 lifts the limits the first one
    // set, and the third gives 3000000 × 1024 = 3,072,000,000, more than 2147483647, and leaves
    // the kernel with no upload limit.
    for (const auto& c : cases) {
        option->SetDlgItemString(O::kDownEdit, c.down);
        option->SetDlgItemString(O::kUpEdit, c.up);
        option->SetDlgItemString(O::kPortEdit, c.port);
        option->SendCommand(O::kConfirm);
        EXPECT_EQ(OnDisk("maxDownSpeed"), c.storedDown) << c.down;
        EXPECT_EQ(OnDisk("maxUploadSpeed"), c.storedUp) << c.up;
        // Text that is not a number, such as "abc", is stored as "0", but 70000 is stored as typed
        // even though the port reader takes it as 0.
        EXPECT_EQ(OnDisk("port"), c.storedPort) << c.port;
        EXPECT_EQ(DLBT_GetDownloadSpeedLimit(), c.kernelDown) << c.down;
        EXPECT_EQ(DLBT_GetUploadSpeedLimit(), c.kernelUp) << c.up;
        EXPECT_EQ(option->GetDlgItemString(O::kDownEdit), c.down) << "the page keeps what was typed";
    }
    // DHT and UPnP unticked store "0"; the disabled firewall box keeps its ticked default, so ICF
    // is stored as "1".
    Check(option, O::kDht, false);
    Check(option, O::kUpnp, false);
    option->SendCommand(O::kConfirm);
    EXPECT_EQ(OnDisk("DHT"), "0");
    EXPECT_EQ(OnDisk("UPnP"), "0");
    EXPECT_EQ(OnDisk("ICF"), "1");
}

TEST_F(SettingsPagesTest, RandomPortIsProposedNotStored) {
    auto* option = MakePage<COptionDlg>();
    // The time is taken before the two clicks; if no second boundary has passed since then, both
    // clicks must propose the same port.
    const std::time_t before = std::time(nullptr);
    option->SendCommand(O::kRandomPort);
    const std::string first = option->GetDlgItemString(O::kPortEdit);
    option->SendCommand(O::kRandomPort);
    const std::string second = option->GetDlgItemString(O::kPortEdit);
    const int port = std::atoi(first.c_str());
    // Proposed ports fall within 1025-32666.
    EXPECT_GE(port, 1025);
    EXPECT_LE(port, 32666);
    if (std::time(nullptr) == before) {
        EXPECT_EQ(first, second) << "same second, same port";
    }
    // A proposal stays in the box only; conf.ini has no port key until 确定.
    EXPECT_EQ(OnDisk("port"), "<absent>");
    // The static generator is sampled 50 times and every sample must lie in the same range.
    for (int i = 0; i < 50; ++i) {
        const int p = COptionDlg::RandomPort();
        ASSERT_TRUE(p >= 1025 && p <= 32666) << p;
    }
}

// Cancel reloads every control from conf.ini, so each edit made beforehand is undone and nothing
// is saved.
TEST_F(SettingsPagesTest, CancelPutsBackTheStoredValues) {
    WriteConf("[CONFIG]\nminMem=8\nmaxDownSpeed=0\nmaxUploadSpeed=20\nDHT=0\nport=7000\ndirectClose=1\n");
    auto* base = MakePage<CBaseSettingDlg>();
    Check(base, B::kCloseToTray, true);
    Check(base, B::kSound, false);
    base->SetDlgItemString(B::kMinEdit, "12");
    base->SetDlgItemString(B::kFolderEdit, "/elsewhere");
    base->SendCommand(B::kCancel);
    EXPECT_FALSE(Checked(base, B::kCloseToTray));
    EXPECT_TRUE(Checked(base, B::kSound));
    EXPECT_EQ(base->GetDlgItemString(B::kMinEdit), "8");
    // No savePath is stored, so the folder returns to the default Downloads/ rather than the text
    // shown before the edit.
    EXPECT_EQ(base->GetDlgItemString(B::kFolderEdit), CIOUti::GetAppPath() + "Downloads/");

    auto* option = MakePage<COptionDlg>();
    option->SetDlgItemString(O::kDownEdit, "5");
    option->SetDlgItemString(O::kUpEdit, "无限制");
    option->SetDlgItemString(O::kPortEdit, "1234");
    Check(option, O::kDht, true);
    option->SendCommand(O::kCancel);
    // maxDownSpeed=0 is shown as 无限制, while 20 is shown as stored.
    EXPECT_EQ(option->GetDlgItemString(O::kDownEdit), "无限制");
    EXPECT_EQ(option->GetDlgItemString(O::kUpEdit), "20");
    EXPECT_EQ(option->GetDlgItemString(O::kPortEdit), "7000");
    EXPECT_FALSE(Checked(option, O::kDht));
    EXPECT_EQ(OnDisk("port"), "7000") << "cancel stores nothing";
}

// Typing is filtered to digits, and the spin arrows clamp to the page's range.
TEST_F(SettingsPagesTest, NumberBoxesAndSpinArrows) {
    auto* base = MakePage<CBaseSettingDlg>();
    auto* maxEdit = base->Item<CKXEdit>(B::kMaxEdit);
    auto* maxSpin = base->Item<CKXSpinButton>(B::kMaxSpin);
    maxEdit->clear();
    QTest::keyClicks(maxEdit, "5a0-0");
    EXPECT_EQ(maxEdit->text(), "500") << "only digits can be typed";
    // The arrows step from the box's number within 16-256.
    QTest::mouseClick(maxSpin, Qt::LeftButton, {}, QPoint(maxSpin->width() / 2, 2));
    EXPECT_EQ(maxEdit->text(), "256");
    // A click near the bottom edge steps down by one, from 256 to 255.
    QTest::mouseClick(maxSpin, Qt::LeftButton, {}, QPoint(maxSpin->width() / 2, maxSpin->height() - 2));
    EXPECT_EQ(maxEdit->text(), "255");

    auto* option = MakePage<COptionDlg>();
    auto* downSpin = option->Item<CKXSpinButton>(O::kDownSpin);
    QTest::mouseClick(downSpin, Qt::LeftButton, {}, QPoint(downSpin->width() / 2, 2));
    // The down box starts at 无限制, which is read as 0, and one step up gives 10.
    EXPECT_EQ(option->GetDlgItemString(O::kDownEdit), "10") << "up from 无限制 (0)";
}

// ApplyStoredSpeedLimits replaces limits already set in the kernel (5000 each) with those read
// from TheIni(): 100 gives 102400, absent or 无限制 give 0, 99999999 is too large and gives 0, and 1
// gives 1024.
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
        // A fresh kernel is started for each case and shut down at the end of the loop body,
        // before the next case reloads TheIni().
        KernelRunning kernel;
        DLBT_SetDownloadSpeedLimit(5000);
        DLBT_SetUploadSpeedLimit(5000);
        ApplyStoredSpeedLimits();
        EXPECT_EQ(DLBT_GetDownloadSpeedLimit(), c.down) << c.ini;
        EXPECT_EQ(DLBT_GetUploadSpeedLimit(), c.up) << c.ini;
    }
}

}  // namespace
