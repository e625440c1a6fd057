// The program's own dialog templates (dialog units; 1 unit = 1.5 pixels).
// Subsystems keep the tables of their own dialogs beside their code and register
// them (RegisterDialogTemplate); the page shells here only give their size.
#include "app/MainDlgIds.h"
#include "library_ui/DownloadMngrIds.h"
#include "reader/ReaderIds.h"
#include "settings_ui/SettingsIds.h"
#include "share/ShareTemplates.h"
#include "ui/DialogTemplate.h"
#include "util/ResultCodes.h"
#include "web/QuickReadIds.h"

namespace {
constexpr auto B = CtrlKind::Button;
constexpr auto L = CtrlKind::Label;
constexpr auto P = CtrlKind::Picture;
using namespace MainDlgIds;
using namespace BookShareIds;
}  // namespace

const std::vector<DialogTemplate>& BuiltinDialogTemplates() {
    static const std::vector<DialogTemplate> templates = {
        // About box: the skin picture "About" and the OK button; text and icon stay hidden.
        {AboutIds::kIddAbout,
         200,
         120,
         "关于 悦卷阅读器",
         {
             {qv::DialogResult::Ok, B, 75, 96, 50, 16, "确定", kStyleNone},
             {2001, P, 10, 30, 21, 20, "", kStyleHidden},
             {2002, L, 40, 30, 150, 10, "悦卷阅读器 1.0", kStyleHidden},
             {2003, L, 40, 44, 150, 10, "Copyright (C) 2026", kStyleHidden},
         }},
        // Main window: two tabs, the login status and its buttons along the bottom.
        {kIddMain,
         640,
         420,
         "悦卷阅读器",
         {
             {kTabTop, B, 1, 19, 318, 11, "悦卷书城", kStyleNone},
             {kTabQuick, B, 320, 19, 318, 11, "快速阅读", kStyleNone},
             {kLogin, B, 2, 403, 38, 16, "登录", kStyleNone},
             {kRegister, B, 45, 403, 38, 16, "注册", kStyleNone},
             {kLabelCaption, L, 90, 406, 36, 10, "User ID:", kStyleNone},
             {kLabelLogin, L, 126, 406, 80, 10, "登录名", kStyleNone},
         }},
        // Tab container: five page buttons in a 40-pixel band.
        {kIddBookShare,
         636,
         372,
         "",
         {
             {kHomeButton, B, 4, 3, 54, 21, "首页", kStyleNone},
             {kDownloadButton, B, 60, 3, 54, 21, "下载管理", kStyleNone},
             {kReaderButton, B, 116, 3, 54, 21, "阅读窗口", kStyleNone},
             {kShareButton, B, 172, 3, 54, 21, "共享资源", kStyleNone},
             {kSettingsButton, B, 228, 3, 54, 21, "系统设置", kStyleNone},
         }},
        // Speed-reading panel.
        {QuickReadIds::kIddQuickRead,
         529,
         198,
         "",
         {
             {QuickReadIds::kHomeButton, B, 6, 3, 50, 14, "速读首页", kStyleNone},
             {QuickReadIds::kRegisterButton, B, 89, 3, 50, 14, "注册", kStyleNone},
             {QuickReadIds::kTrainButton, B, 174, 3, 50, 14, "速读训练", kStyleNone},
             {QuickReadIds::kProgressButton, B, 257, 3, 50, 14, "阅读进度", kStyleNone},
             {QuickReadIds::kCompetitionButton, B, 340, 3, 50, 14, "阅读比赛", kStyleNone},
         }},
        // Page shells: reader, download manager, share panel, settings panel.
        {IDD_READWINDOW, 636, 345, "", {}},
        {IDD_DOWNLOADMNGR, 636, 345, "", {}},
        {IDD_SHARERES, 636, 345, "", {}},
        {SysSettingIds::kIddSysSetting, 636, 345, "", {}},
    };
    return templates;
}
