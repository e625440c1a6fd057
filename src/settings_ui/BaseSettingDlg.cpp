/*
 * The basic settings page. Its layout is registered once as a template, and OnInitDialog skins and
 * styles the controls, binds each cache spin to its edit box, then fills everything through
 * LoadValues. Confirm runs Save: it writes the autostart value, the switches, the remembered
 * login, the folder and the cache sizes into the process-wide store, then writes conf.ini at once.
 * Cancel reruns LoadValues, which discards unsaved edits. Autostart is kept apart from conf.ini,
 * so both paths read and write it separately.
 */
#include "settings_ui/BaseSettingDlg.h"

#include <QCheckBox>
#include <QFileDialog>

#include "account/Login.h"
#include "library/LibraryPaths.h"
#include "settings/Autostart.h"
#include "settings/CredentialStore.h"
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
#include "util/AppPath.h"
#include "util/FileSystem.h"

using namespace BaseSettingIds;

namespace {

// The function-local static runs the registration once per process; later pages reuse the
// registered template id.
int RegisterBaseSettingTemplate() {
    static const bool done = [] {
        constexpr auto B = CtrlKind::Button;
        constexpr auto C = CtrlKind::Check;
        constexpr auto E = CtrlKind::Edit;
        constexpr auto G = CtrlKind::Group;
        constexpr auto L = CtrlKind::Label;
        constexpr auto S = CtrlKind::Spin;
        // Everything within 346 units: the panel shows the page 520 pixels wide.
        RegisterDialogTemplate({kIddBaseSetting,
                                363,
                                294,
                                "",
                                {
                                    {1102, G, 8, 12, 330, 80, "", kStyleNone},
                                    {kGeneralCaption, L, 16, 11, 22, 10, "常规", kStyleCenter},
                                    {kAutostart, C, 22, 25, 200, 11, "随系统启动时运行", kStyleNone},
                                    {kCloseToTray, C, 22, 40, 250, 11,
                                     "关闭到系统托盘               （重启后生效）", kStyleNone},
                                    {kAutoLogin, C, 22, 55, 200, 11, "记住密码，自动登录", kStyleNone},
                                    {kSound, C, 22, 70, 200, 11, "下载完成后，声音提示", kStyleNone},
                                    {1108, G, 8, 102, 330, 100, "", kStyleNone},
                                    {kDiskCaption, L, 16, 101, 38, 10, "磁盘设置", kStyleCenter},
                                    {1106, L, 22, 115, 150, 11, "下载文件默认存储目录：", kStyleNone},
                                    {kFolderEdit, E, 22, 130, 244, 14, "", kStyleReadOnly},
                                    {kBrowse, B, 274, 130, 50, 14, "浏览", kStyleNone},
                                    {1115, L, 22, 156, 42, 12, "最小缓存:", kStyleNone},
                                    {kMinEdit, E, 66, 155, 40, 14, "", kStyleNumber},
                                    {kMinSpin, S, 106, 155, 11, 14, "", kStyleNone},
                                    {1117, L, 122, 156, 90, 12, "MB   （2－16）", kStyleNone},
                                    {1118, L, 22, 178, 42, 12, "最大缓存:", kStyleNone},
                                    {kMaxEdit, E, 66, 177, 40, 14, "", kStyleNumber},
                                    {kMaxSpin, S, 106, 177, 11, 14, "", kStyleNone},
                                    {1120, L, 122, 178, 90, 12, "MB   （16－256）", kStyleNone},
                                    {kConfirm, B, 220, 214, 50, 14, "确定", kStyleNone},
                                    {kCancel, B, 280, 214, 50, 14, "取消", kStyleNone},
                                }});
        return true;
    }();
    (void)done;
    return kIddBaseSetting;
}

// When Item returns null, the box reads as unticked; SetChecked below likewise does nothing.
bool IsChecked(const CKXDialog* dlg, int id) {
    const auto* box = dlg->Item<QCheckBox>(id);
    return box && box->isChecked();
}

void SetChecked(const CKXDialog* dlg, int id, bool on) {
    if (auto* box = dlg->Item<QCheckBox>(id)) box->setChecked(on);
}

}  // namespace

// The template is registered before the base class receives its id.
CBaseSettingDlg::CBaseSettingDlg() : CKXDialog(RegisterBaseSettingTemplate()) {}

bool CBaseSettingDlg::OnInitDialog() {
    CKXDialog::OnInitDialog();
    const std::pair<int, const char*> skins[] = {
        {kCancel, "cancel"}, {kConfirm, "confirm"}, {kBrowse, "browse"}};
    for (auto [id, skin] : skins) {
        if (auto* b = Item<CKXButtonImage>(id)) TheSkins().AddBtnImage(b, skin);
    }
    SetRgnImage("ShareRes");
    LoadDefaultSkin();

    for (int id : {kGeneralCaption, kDiskCaption}) {
        if (auto* caption = Item<CKXTransStatic>(id)) caption->ApplySharedStyle();
    }
    for (int id : {kAutostart, kCloseToTray, kAutoLogin, kSound}) ApplySharedCheckStyle(Item<QCheckBox>(id));
    for (int id : {kFolderEdit, kMinEdit, kMaxEdit}) {
        if (auto* edit = Item<CKXEdit>(id)) edit->SetBorderColor(kx::kEditBorder);
    }
    const struct {
        int spin, edit, lower, upper;
    } spins[] = {{kMinSpin, kMinEdit, 2, 16}, {kMaxSpin, kMaxEdit, 16, 256}};
    for (const auto& s : spins) {
        if (auto* spin = Item<CKXSpinButton>(s.spin)) {
            spin->SetColors(kx::kAccent, kx::kEditBorder, Qt::white);
            spin->SetBuddy(Item<CKXEdit>(s.edit));
            spin->SetRange(s.lower, s.upper);
        }
    }
    // Values are filled last, once each spin is bound to its edit box and the styles are set.
    LoadValues();
    return true;
}

void CBaseSettingDlg::LoadValues() {
    const CIniFile& ini = TheIni();
    // The box follows the autostart value itself, not conf.ini: any non-empty stored value ticks
    // it.
    SetChecked(this, kAutostart, !ReadAutostartValue().empty());
    SetChecked(this, kCloseToTray, GetSwitch(ini, Switch::CloseToTray));
    SetChecked(this, kAutoLogin, GetSwitch(ini, Switch::AutoLogin));
    SetChecked(this, kSound, GetSwitch(ini, Switch::SoundPrompt));
    SetDlgItemString(kFolderEdit, GetSaveFolder());
    // Absent cache keys show "2" and "16", the lower ends of the two spin ranges.
    SetDlgItemString(kMinEdit, ini.GetString(kConfigSection, "minMem", "2"));
    SetDlgItemString(kMaxEdit, ini.GetString(kConfigSection, "maxMem", "16"));
}

bool CBaseSettingDlg::OnCommand(int id) {
    switch (id) {
        case kBrowse:
            BrowseFolder();
            return true;
        case kConfirm:
            Save();
            return true;
        case kCancel:
            // Cancel only reloads the controls from the store; nothing is written.
            LoadValues();
            return true;
        default:
            // Any other id goes to the base dialog, whose result is returned as is.
            return CKXDialog::OnCommand(id);
    }
}

void CBaseSettingDlg::BrowseFolder() {
    const QString chosen = QFileDialog::getExistingDirectory(
        this, QStringLiteral("请选择保存的目录"), QString::fromStdString(GetDlgItemString(kFolderEdit)));
    // A cancelled chooser returns an empty string, which leaves the current folder in place.
    if (!chosen.isEmpty()) SetDlgItemString(kFolderEdit, chosen.toStdString());
}

void CBaseSettingDlg::Save() {
    // Autostart is written first and apart from conf.ini. A failure there is reported, but the
    // remaining values are still stored.
    if (const qv::HResult hr =
            WriteAutostartValue(IsChecked(this, kAutostart) ? GetExePath() : std::string());
        qv::Failed(hr))
        AppMessageBox(this, "无法保存“随系统启动时运行”的设置“" + AutostartLocation() + "”：" +
                                FileErrorText(hr) + "。");

    CIniFile& ini = TheIni();
    // An unchanged value leaves the store untouched, because SetString returns early. The write at
    // the end still happens either way.
    SetSwitch(ini, Switch::CloseToTray, IsChecked(this, kCloseToTray));
    SetSwitch(ini, Switch::SoundPrompt, IsChecked(this, kSound));
    const bool autoLogin = IsChecked(this, kAutoLogin);
    SetSwitch(ini, Switch::AutoLogin, autoLogin);
    // Clearing the box leaves the remembered credentials as they are.
    if (autoLogin) {
        // The user name is stored first and the password only if that succeeded, so one message
        // reports whichever failed first. A failed password store still leaves the new name in
        // place.
        qv::HResult stored = StoreProtectedString(std::string("un_") + kCredentialTag, LoggedInUserName());
        if (qv::Succeeded(stored))
            stored = StoreProtectedString(std::string("ps_") + kCredentialTag, LoggedInPassword());
        if (qv::Failed(stored)) AppMessageBox(this, CredentialSaveFailureText(stored));
    }

    const std::string folder = GetDlgItemString(kFolderEdit);
    // An empty or unusable folder is skipped, so the previous savePath stays.
    if (!folder.empty() && IsUsableFolder(folder)) ini.SetString(kConfigSection, "savePath", folder);

    // Stored as typed; the spin ranges only guide the arrows.
    ini.SetString(kConfigSection, "minMem", GetDlgItemString(kMinEdit));
    ini.SetString(kConfigSection, "maxMem", GetDlgItemString(kMaxEdit));
    // Confirmed settings reach the disk at once, not only when the program ends.
    if (ini.WriteIniFile() != 0) AppMessageBox(this, SettingsSaveFailureText(ini));
}
