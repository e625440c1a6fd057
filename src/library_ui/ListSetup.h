#pragma once

#include "ui/KXSkins.h"
#include "ui/ProgressListCtrl.h"

// The five lists of the download page, each with its columns (header text, width, cell
// alignment and sort code), 20-pixel rows and the skinned header.

// Task list 1021: status picture, book, author, size, progress bar, speed, time left, seeds.
namespace TaskCol {
inline constexpr int kStatus = 0, kName = 1, kAuthor = 2, kSize = 3, kProgress = 4, kSpeed = 5, kLeft = 6,
                     kSeeds = 7;
}
void SetupTaskList(CProgressListCtrl& list);

// Book list 1032: date, book, author, pages, bookmark, read.
namespace BookCol {
inline constexpr int kDate = 0, kName = 1, kAuthor = 2, kPages = 3, kBookmark = 4, kRead = 5;
}
void SetupBookList(CProgressListCtrl& list);

// Detail panes: peers 1029, files 1028, information 1030.
void SetupPeerList(CProgressListCtrl& list);
void SetupFileList(CProgressListCtrl& list);
void SetupInfoList(CProgressListCtrl& list);

// An image list of the skin's Sys folder ("DM_List.bmp", "DM_Tree.bmp"), magenta transparent.
SkinPixmap LoadImageStrip(const char* fileName);
