#pragma once

// The reader's ids: its two dialogs, their controls, menus, commands, timer and private
// messages. The templates, the menus, the code and the tests name them from here.

// Dialog 106, the reader panel, and dialog 138, its auto page-turn popup.
inline constexpr int IDD_READWINDOW = 106;
inline constexpr int IDD_SETINTERVAL = 138;

// The toolbar of 106.
inline constexpr int IDC_SINGLE = 1086;
inline constexpr int IDC_DOUBLE = 1087;
inline constexpr int IDC_PAGES = 1088;  // auto page turn
inline constexpr int IDC_COLOR = 1089;
inline constexpr int IDC_PREV = 1090;
inline constexpr int IDC_NEXT = 1091;
inline constexpr int IDC_SEARCH_BOX = 1092;
inline constexpr int IDC_SEARCH = 1093;
inline constexpr int IDC_OPEN = 1094;
inline constexpr int IDC_CLOSE = 1095;
inline constexpr int IDC_PAGE_BOX = 1096;
inline constexpr int IDC_CONTINUOUS = 1097;
inline constexpr int IDC_ZOOM = 1098;
inline constexpr int IDC_TOTAL = 1144;
// Beyond the classic toolbar: the side panel's button and full screen.
inline constexpr int IDC_CONTENTS = 1148;
inline constexpr int IDC_FULLSCREEN = 1149;
// Made by the reader itself: the document view and its page scroll bar.
inline constexpr int IDC_PDF = 1143;
inline constexpr int IDC_SCROLL = 1145;

// The popup 138: its check box and interval box.
inline constexpr int IDC_INTERVAL_ON = 1146;
inline constexpr int IDC_INTERVAL = 1147;

// Menus: colours (136), bookmark (137), zoom (151) and the one over selected text (152).
inline constexpr int IDM_READER_COLOR = 136;
inline constexpr int IDM_READER_BOOKMARK = 137;
inline constexpr int IDM_READER_ZOOM = 151;
inline constexpr int IDM_READER_COPY = 152;
inline constexpr int ID_BACKGROUND_COLOR = 32805;
inline constexpr int ID_PAGE_COLOR = 32806;
inline constexpr int ID_DEFAULT_COLORS = 32807;
inline constexpr int ID_INSERT_BOOKMARK = 32814;
inline constexpr int ID_GOTO_BOOKMARK = 32815;
inline constexpr int ID_FIRST_PAGE = 32816;
inline constexpr int ID_LAST_PAGE = 32817;
inline constexpr int ID_FIT_PAGE = 32846;
inline constexpr int ID_FIT_WIDTH = 32847;
inline constexpr int ID_ZOOM_100 = 32848;
inline constexpr int ID_ZOOM_125 = 32849;
inline constexpr int ID_ZOOM_150 = 32850;
inline constexpr int ID_ZOOM_200 = 32851;
inline constexpr int ID_COPY_TEXT = 32852;

inline constexpr int kAutoTurnTimer = 1000;

// Private messages the reader answers.
inline constexpr unsigned kMsgIntervalConfirmed = 0x403;  // qv::Msg::User + 3, from the interval popup
inline constexpr unsigned kMsgReaderWheel =
    0x404;  // qv::Msg::User + 4, wParam the wheel delta (signed 16 bits)
