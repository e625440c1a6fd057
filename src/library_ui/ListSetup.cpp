#include "library_ui/ListSetup.h"

#include <QBitmap>

#include "ui/KXListCtrl.h"
#include "ui/KXSkins.h"

namespace {

struct Column {
    const char* title;
    int width;
    int align;  // DT_LEFT, DT_CENTER or DT_RIGHT
    int sort;   // the skinned list's sort code; 0 = none
};

template <std::size_t N>
void AddColumns(CProgressListCtrl& list, const Column (&columns)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
        const int c = static_cast<int>(i);
        list.InsertColumn(c, columns[i].title, columns[i].align, columns[i].width);
        list.SetColumnTextFormat(c, columns[i].align | DT_VCENTER | DT_SINGLELINE);
        list.SetColumnSortCode(c, columns[i].sort);
    }
    list.SetRowHeight(20);
}

}  // namespace

SkinPixmap LoadImageStrip(const char* fileName) { return TheSkins().SysFile(fileName, true); }

void SetupTaskList(CProgressListCtrl& list) {
    static const Column columns[] = {
        {"状态", 50, DT_CENTER, 128},
        {"书名", 175, DT_CENTER, 1},
        {"作者", 98, DT_CENTER, 1},
        {"大小", 75, DT_RIGHT, 513},
        {"下载进度", 180, DT_RIGHT, 16},
        {"速度", 80, DT_RIGHT, 259},
        // 70 rather than 60: "00:03:40" in this platform's list font needs it.
        {"剩余时间", 70, DT_RIGHT, 1},
        {"种子数量", 90, DT_RIGHT, 1},
    };
    AddColumns(list, columns);
    list.imageColumn = TaskCol::kStatus;
    list.SetImageList(LoadImageStrip("DM_List.bmp"), 16);
    list.progressBack.SetName("DM_ListProcessBack");
    list.progressBar.SetName("DM_ListProcessItem");
    list.progressBack.ApplySkin(TheSkins());
    list.progressBar.ApplySkin(TheSkins());
    TheSkins().AddStretchImage(&list.progressBack);
    TheSkins().AddStretchImage(&list.progressBar);
    list.AddProgressColumn(TaskCol::kProgress);
}

void SetupBookList(CProgressListCtrl& list) {
    static const Column columns[] = {
        {"日期", 85, DT_LEFT, 1},    {"书名", 230, DT_LEFT, 1},  {"作者", 150, DT_LEFT, 1},
        {"页数", 110, DT_RIGHT, 16}, {"书签", 120, DT_RIGHT, 1}, {"阅读", 120, DT_RIGHT, 1},
    };
    AddColumns(list, columns);
    // The same picture list as the task list, but the rows carry none: every column shows text.
    list.imageColumn = -1;
    list.SetImageList(LoadImageStrip("DM_List.bmp"), 16);
}

void SetupPeerList(CProgressListCtrl& list) {
    static const Column columns[] = {
        {"用户IP", 200, DT_LEFT, 1},        {"客户端", 80, DT_RIGHT, 4},
        {"下载速度", 100, DT_RIGHT, 259},   {"上传速度", 100, DT_RIGHT, 259},
        {"下载字节数", 100, DT_RIGHT, 513}, {"上传字节数", 100, DT_RIGHT, 513},
    };
    AddColumns(list, columns);
    list.imageColumn = -1;
}

void SetupFileList(CProgressListCtrl& list) {
    static const Column columns[] = {
        {"文件名", 420, DT_LEFT, 0}, {"文件大小", 80, DT_RIGHT, 0}, {"进度", 80, DT_RIGHT, 0}};
    AddColumns(list, columns);
    list.imageColumn = -1;
}

void SetupInfoList(CProgressListCtrl& list) {
    static const Column columns[] = {{"项目名称", 200, DT_LEFT, 0}, {"信息", 450, DT_RIGHT, 0}};
    AddColumns(list, columns);
    list.imageColumn = -1;
}
