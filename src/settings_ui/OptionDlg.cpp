/*
 * The advanced settings page, built like the basic one. A template is registered once, and
 * OnInitDialog styles the controls and binds both speed spins before LoadValues fills them. A
 * speed of 0 is shown as "无限制" and read back through LimitOf, so the word and the number
 * round-trip. Save stores the limits and pushes them to the running kernel at once, stores the
 * switches and the port, then writes conf.ini. Cancel reloads the stored values, and "随机" only
 * fills the port box.
 */
#include "settings_ui/OptionDlg.h"

#include <ctime>
#include <random>

#include <QCheckBox>

#include "bt/DLBT.h"
#include "bt/SpeedLimits.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "settings_ui/SettingsIds.h"
#include "ui/AppMessageBox.h"
#include "ui/DialogTemplate.h"
#include "ui/KXButtonImage.h"
#include "ui/KXEdit.h"
#include "ui/KXSpinButton.h"
#include "ui/KXTransStatic.h"
#include "ui/Palette.h"
#include "ui/SharedStyles.h"
#include "util/Number.h"

using namespace OptionIds;

namespace {
// Shown for a stored limit of exactly "0", and read back as 0 by LimitOf.
constexpr const char* kUnlimited = "无限制";

// Registration runs once per process through the function-local static.
int RegisterOptionTemplate() {
    static const bool done = [] {
        constexpr auto B = CtrlKind::Button;
        constexpr auto C = CtrlKind::Check;
        constexpr auto E = CtrlKind::Edit;
        constexpr auto G = CtrlKind::Group;
        constexpr auto L = CtrlKind::Label;
        constexpr auto S = CtrlKind::Spin;
        constexpr auto X = CtrlKind::Custom;
        // Everything within 346 units: the panel shows the page 520 pixels wide.
        RegisterDialogTemplate(
            {kIddOption,
             360,
             219,
             "",
             {
                 {1127, G, 8, 12, 330, 118, "", kStyleNone},
                 {kAdvancedCaption, L, 16, 11, 38, 10, "高级设置", kStyleCenter},
                 {1112, L, 22, 27, 80, 12, "全局最大下载速率:", kStyleNone},
                 {kDownEdit, E, 104, 26, 60, 14, "", kStyleNumber},
                 {kDownSpin, S, 164, 26, 11, 14, "", kStyleNone},
                 {1116, L, 180, 27, 24, 12, "K/S", kStyleNone},
                 {1113, L, 22, 47, 80, 12, "全局最大上传速率:", kStyleNone},
                 {kUpEdit, E, 104, 46, 60, 14, "", kStyleNumber},
                 {kUpSpin, S, 164, 46, 11, 14, "", kStyleNone},
                 {1119, L, 180, 47, 24, 12, "K/S", kStyleNone},
                 {kSeparator, X, 22, 68, 302, 1, "", kStyleNone},
                 {kDht, C, 22, 76, 200, 11, "启动DHT网络", kStyleNone},
                 {kUpnp, C, 22, 92, 200, 11, "允许使用Upnp自动端口影射", kStyleNone},
                 {kFirewall, C, 22, 108, 300, 11, "允许打开Windows 网络共享和防火墙ICS/ICF端口(XP/VISTA有效)",
                  kStyleDisabled},
                 {1103, G, 8, 140, 330, 42, "", kStyleNone},
                 {kPortCaption, L, 16, 139, 38, 10, "监听端口", kStyleCenter},
                 {kPortEdit, E, 22, 157, 80, 14, "", kStyleNone},
                 {kRandomPort, B, 110, 157, 50, 14, "随机", kStyleNone},
                 {kConfirm, B, 220, 194, 50, 14, "确定", kStyleNone},
                 {kCancel, B, 280, 194, 50, 14, "取消", kStyleNone},
             }});
        return true;
    }();
    (void)done;
    return kIddOption;
}

// A null Item reads as unticked; SetChecked then does nothing.
bool IsChecked(const CKXDialog* dlg, int id) {
    const auto* box = dlg->Item<QCheckBox>(id);
    return box && box->isChecked();
}

void SetChecked(const CKXDialog* dlg, int id, bool on) {
    if (auto* box = dlg->Item<QCheckBox>(id)) box->setChecked(on);
}

// A limit box's number: "无限制" (or nothing) is 0.
int LimitOf(std::string text) {
    // Spaces, tabs and line breaks around the text are dropped first, so " 无限制 " still reads 0.
    // Empty or all-whitespace text becomes empty before ParseLeadingNumber sees it.
    const auto first = text.find_first_not_of(" \t\r\n");
    const auto last = text.find_last_not_of(" \t\r\n");
    text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    if (text == kUnlimited) return 0;
    return ParseLeadingNumber(text);
}

}  // namespace

COptionDlg::COptionDlg() : CKXDialog(RegisterOptionTemplate()) {}

bool COptionDlg::OnInitDialog() {
    CKXDialog::OnInitDialog();
    const std::pair<int, const char*> skins[] = {
        {kCancel, "cancel"}, {kConfirm, "confirm"}, {kRandomPort, "select"}};
    for (auto [id, skin] : skins) {
        if (auto* b = Item<CKXButtonImage>(id)) TheSkins().AddBtnImage(b, skin);
    }
    SetRgnImage("Shareres");
    LoadDefaultSkin();

    for (int id : {kAdvancedCaption, kPortCaption}) {
        if (auto* caption = Item<CKXTransStatic>(id)) caption->ApplySharedStyle();
    }
    for (int id : {kDht, kUpnp, kFirewall}) ApplySharedCheckStyle(Item<QCheckBox>(id));
    ApplySeparatorStyle(GetDlgItem(kSeparator));
    for (int id : {kDownEdit, kUpEdit, kPortEdit}) {
        if (auto* edit = Item<CKXEdit>(id)) edit->SetBorderColor(kx::kEditBorder);
    }
    for (auto [spinId, editId] : {std::pair{kDownSpin, kDownEdit}, std::pair{kUpSpin, kUpEdit}}) {
        if (auto* spin = Item<CKXSpinButton>(spinId)) {
            spin->SetColors(kx::kAccent, kx::kEditBorder, Qt::white);
            spin->SetBuddy(Item<CKXEdit>(editId));
            // Up to 100 MB/s in steps of 10 KB/s; 0 is no limit.
            spin->SetRange(0, 102400);
            spin->SetStep(10);
        }
    }
    LoadValues();
    return true;
}

void COptionDlg::LoadValues() {
    const CIniFile& ini = TheIni();
    for (auto [key, editId] : {std::pair{"maxDownSpeed", kDownEdit}, std::pair{"maxUploadSpeed", kUpEdit}}) {
        const std::string value = ini.GetString(kConfigSection, key, "0");
        // Only the exact string "0" becomes "无限制"; any other stored text, "00" included, is shown
        // as it is.
        SetDlgItemString(editId, value == "0" ? kUnlimited : value);
    }
    SetChecked(this, kDht, GetSwitch(ini, Switch::Dht));
    SetChecked(this, kUpnp, GetSwitch(ini, Switch::Upnp));
    SetChecked(this, kFirewall, GetSwitch(ini, Switch::Firewall));
    // The port is shown as stored text, with "0" (any port) when absent; no range check happens
    // here.
    SetDlgItemString(kPortEdit, ini.GetString(kConfigSection, "port", "0"));
}

bool COptionDlg::OnCommand(int id) {
    switch (id) {
        case kRandomPort:
            // Only the edit box changes; the port is stored on Confirm.
            SetDlgItemString(kPortEdit, std::to_string(RandomPort()));
            return true;
        case kConfirm:
            Save();
            return true;
        case kCancel:
            // Cancel reloads the controls only; limits applied by an earlier Confirm stay in the
            // kernel.
            LoadValues();
            return true;
        default:
            return CKXDialog::OnCommand(id);
    }
}

int COptionDlg::RandomPort() {
    // Seeded with the current time, the first draw of minstd_rand is taken modulo 31642 and
    // shifted by 1025. A remainder of 0 gives 1025, and one of 31641 gives 32666.
    std::minstd_rand draw(static_cast<std::minstd_rand::result_type>(std::time(nullptr)));
    return static_cast<int>(draw() % 31642 + 1025);
}

void COptionDlg::Save() {
    CIniFile& ini = TheIni();
    // Each limit is stored before it is applied, and SpeedLimitBytes turns the KB/s figure into
    // the kernel's value. A write failure below does not undo what the kernel already uses.
    const int down = LimitOf(GetDlgItemString(kDownEdit));
    ini.SetInt(kConfigSection, "maxDownSpeed", down);
    DLBT_SetDownloadSpeedLimit(SpeedLimitBytes(down));
    const int up = LimitOf(GetDlgItemString(kUpEdit));
    ini.SetInt(kConfigSection, "maxUploadSpeed", up);
    DLBT_SetUploadSpeedLimit(SpeedLimitBytes(up));

    SetSwitch(ini, Switch::Dht, IsChecked(this, kDht));
    SetSwitch(ini, Switch::Upnp, IsChecked(this, kUpnp));
    // Nothing on this platform acts on it (the box is disabled); the value is kept.
    SetSwitch(ini, Switch::Firewall, IsChecked(this, kFirewall));
    // The typed port is stored without a range check; GetListenPort turns a value outside 0-65535
    // into 0 when it is read.
    ini.SetInt(kConfigSection, "port", ParseLeadingNumber(GetDlgItemString(kPortEdit)));
    // On failure the values stay in memory, and the message names the file and the reason.
    if (ini.WriteIniFile() != 0) AppMessageBox(this, SettingsSaveFailureText(ini));
}
