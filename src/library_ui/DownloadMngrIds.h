#pragma once

#include "ui/MenuTemplate.h"

// Dialog 107, the download manager panel: its controls, commands, timer and menus.
inline constexpr int IDD_DOWNLOADMNGR = 107;

inline constexpr int IDC_DM_START = 1014;
inline constexpr int IDC_DM_PAUSE = 1015;
inline constexpr int IDC_DM_DELETE = 1016;
inline constexpr int IDC_DM_OPENFOLDER = 1017;
inline constexpr int IDC_DM_DETAIL = 1018;
inline constexpr int IDC_DM_COMMENT = 1019;
inline constexpr int IDC_DM_SEARCHBOX = 1092;
inline constexpr int IDC_DM_SEARCH = 1093;
inline constexpr int IDC_DM_TREE = 1020;
inline constexpr int IDC_DM_TASKLIST = 1021;
inline constexpr int IDC_DM_BOOKLIST = 1032;
inline constexpr int IDC_DM_FILES = 1028;
inline constexpr int IDC_DM_PEERS = 1029;
inline constexpr int IDC_DM_INFO = 1030;
inline constexpr int IDC_DM_TAB_FILES = 1024;  // "任务信息"
inline constexpr int IDC_DM_TAB_PEERS = 1025;  // "用户信息"
inline constexpr int IDC_DM_TAB_INFO = 1026;   // "基本情况"
inline constexpr int IDC_DM_TAB_AD = 1027;     // "广告宣传"
inline constexpr int IDC_DM_SPLITTER = 1125;   // between the tree and the lists
inline constexpr int IDC_DM_SPLITTERY = 1126;  // between the upper list and the detail panes
inline constexpr int IDC_DM_ADVIEW = 1129;

// Detail tabs in the panel's numbering.
inline constexpr int kTabInfo = 0, kTabPeers = 1, kTabFiles = 2, kTabAd = 3;

// Menu 130 (task list) and menu 133 (book list).
inline constexpr int IDM_TASKLIST = 130;
inline constexpr int IDM_BOOKLIST = 133;
inline constexpr int ID_TASK_STOP = 32771;
inline constexpr int ID_TASK_PAUSE = 32772;
inline constexpr int ID_TASK_RESUME = 32773;
inline constexpr int ID_TASK_DELETE = 32774;
inline constexpr int ID_TASK_OPENFOLDER = 32775;
inline constexpr int ID_BOOK_READ = 32798;
inline constexpr int ID_BOOK_DELETE = 32799;
inline constexpr int ID_BOOK_INFO = 32800;
inline constexpr int ID_BOOK_TO_SHELF = 32845;
inline constexpr int ID_BOOK_TO_CATEGORY = kCategoryCommandBase;  // + category 0..9
inline constexpr int ID_BOOK_TO_CATEGORY_LAST = 35100;

inline constexpr int kPollTimer = 1;
inline constexpr int kPollMs = 1000;

// The search box's hint; searching for it searches for nothing.
inline constexpr const char* kSearchHint = "SEARCHHERE...";

// Registers template 107 (once); returns its argument so that it can run inside a
// base-class initialiser.
int RegisterDownloadMngrTemplate(int id);
