#pragma once

// The ids of the settings panel (dialog 112) and its pages: basic (113), advanced (114)
// and the ad strip (115). The templates, the code and the tests name them from here; ids
// repeat between dialogs, so each dialog has a namespace of its own.

namespace SysSettingIds {
inline constexpr int kIddSysSetting = 112;
// The column of buttons: basic page, advanced page, update check, account page.
inline constexpr int kBaseButton = 1100, kOptionButton = 1099, kUpdateButton = 1097, kInfoButton = 1098;
inline constexpr int kLeftSplitterId = 1127, kRightSplitterId = 1128, kAccountViewId = 1119, kAdViewId = 1122;
}  // namespace SysSettingIds

namespace BaseSettingIds {
inline constexpr int kIddBaseSetting = 113;
inline constexpr int kAutostart = 1104, kCloseToTray = 1105, kAutoLogin = 1112, kSound = 1113;
inline constexpr int kFolderEdit = 1107, kBrowse = 1111, kMinEdit = 1116, kMinSpin = 1121, kMaxEdit = 1119,
                     kMaxSpin = 1122, kConfirm = 1109, kCancel = 1110;
// The captions of the two groups, "常规" and "磁盘设置".
inline constexpr int kGeneralCaption = 1103, kDiskCaption = 1114;
}  // namespace BaseSettingIds

namespace OptionIds {
inline constexpr int kIddOption = 114;
inline constexpr int kDownEdit = 1115, kDownSpin = 1114, kUpEdit = 1117, kUpSpin = 1118;
inline constexpr int kDht = 1120, kUpnp = 1121, kFirewall = 1122;
inline constexpr int kPortEdit = 1130, kRandomPort = 1131, kConfirm = 1132, kCancel = 1133;
// The captions of the two groups, "高级设置" and "监听端口", and the line between the limits
// and the check boxes.
inline constexpr int kAdvancedCaption = 1111, kPortCaption = 1128, kSeparator = 1135;
}  // namespace OptionIds

namespace AdStripIds {
inline constexpr int kIddAdStrip = 115;
inline constexpr int kView = 1131;
}  // namespace AdStripIds
