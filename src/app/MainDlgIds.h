#pragma once

#include "platform/InstanceRequests.h"

// The ids of the main window (dialog 102), its book-share tab (dialog 104) and the about
// box (dialog 100). The templates, the menus, the code and the tests name them from here;
// ids repeat between dialogs, so each dialog has a namespace of its own.

namespace MainDlgIds {
inline constexpr int kIddMain = 102;
// The two tabs along the top, the login row along the bottom and the footer strip.
inline constexpr int kTabTop = 1000, kTabQuick = 1001, kLogin = 1002, kRegister = 1003;
inline constexpr int kLabelCaption = 1151, kLabelLogin = 1152;
inline constexpr int kFooterView = 1123;
// Lays the tabs out once the window has its maximised width.
inline constexpr int kLayoutTimer = 2;

// The tray menu (140): kCmdShowMainWindow, about, the site, kCmdExitApp (show and exit are
// what a second start sends too).
inline constexpr int kMenuTray = 140;
inline constexpr int kCmdAbout = 32824;
inline constexpr int kCmdVisitSite = 32825;

// Private messages: the tray icon's callback and the automatic login's fetcher.
inline constexpr unsigned kMsgTray = 1029;
inline constexpr unsigned kMsgLoginFetch = 1034;
}  // namespace MainDlgIds

namespace BookShareIds {
inline constexpr int kIddBookShare = 104;
// The five page buttons, in the order of the band.
inline constexpr int kHomeButton = 1009, kDownloadButton = 1010, kReaderButton = 1011, kShareButton = 1012,
                     kSettingsButton = 1013;
inline constexpr int kHomeView = 1124;
}  // namespace BookShareIds

namespace AboutIds {
inline constexpr int kIddAbout = 100;
}  // namespace AboutIds
