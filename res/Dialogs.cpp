// The program's own dialog templates (dialog units; 1 unit = 1.5 pixels).
// Subsystems keep the tables of their own dialogs beside their code and register
// them (RegisterDialogTemplate); the page shells here only give their size.
#include "ui/DialogTemplate.h"

namespace {
constexpr auto B = CtrlKind::Button;
constexpr auto L = CtrlKind::Label;
constexpr auto P = CtrlKind::Picture;
}  // namespace

const std::vector<DialogTemplate>& BuiltinDialogTemplates() {
    static const std::vector<DialogTemplate> templates = {
        // About box: the skin picture "About" and the OK button; text and icon stay hidden.
        {100,
         200,
         120,
         "关于 悦卷阅读器",
         {
             {1, B, 75, 96, 50, 16, "确定", kStyleNone},
             {2001, P, 10, 30, 21, 20, "", kStyleHidden},
             {2002, L, 40, 30, 150, 10, "悦卷阅读器 1.0", kStyleHidden},
             {2003, L, 40, 44, 150, 10, "Copyright (C) 2026", kStyleHidden},
         }},
        // Main window: two tabs, the login status and its buttons along the bottom.
        {102,
         640,
         420,
         "悦卷阅读器",
         {
             {1000, B, 1, 19, 318, 11, "悦卷书城", kStyleNone},
             {1001, B, 320, 19, 318, 11, "快速阅读", kStyleNone},
             {1002, B, 2, 403, 38, 16, "登录", kStyleNone},
             {1003, B, 45, 403, 38, 16, "注册", kStyleNone},
             {1151, L, 90, 406, 36, 10, "User ID:", kStyleNone},
             {1152, L, 126, 406, 80, 10, "登录名", kStyleNone},
         }},
        // Tab container: five page buttons in a 40-pixel band.
        {104,
         636,
         372,
         "",
         {
             {1009, B, 4, 3, 54, 21, "首页", kStyleNone},
             {1010, B, 60, 3, 54, 21, "下载管理", kStyleNone},
             {1011, B, 116, 3, 54, 21, "阅读窗口", kStyleNone},
             {1012, B, 172, 3, 54, 21, "共享资源", kStyleNone},
             {1013, B, 228, 3, 54, 21, "系统设置", kStyleNone},
         }},
        // Speed-reading panel.
        {105,
         529,
         198,
         "",
         {
             {1137, B, 6, 3, 50, 14, "速读首页", kStyleNone},
             {1138, B, 89, 3, 50, 14, "注册", kStyleNone},
             {1139, B, 174, 3, 50, 14, "速读训练", kStyleNone},
             {1140, B, 257, 3, 50, 14, "阅读进度", kStyleNone},
             {1141, B, 340, 3, 50, 14, "阅读比赛", kStyleNone},
         }},
        // Page shells: reader, download manager, share panel, settings panel.
        {106, 636, 345, "", {}},
        {107, 636, 345, "", {}},
        {108, 636, 345, "", {}},
        {112, 636, 345, "", {}},
    };
    return templates;
}
