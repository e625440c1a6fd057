/*
 * Fills the five download-page lists with columns taken from static tables. AddColumns inserts
 * each column, sets its alignment together with vertical centring and single-line text, sets its
 * sort code, and then sets the row height. The task list also gets status pictures in column 0 and
 * a skinned progress bar in column 4. The book list loads the same picture strip but draws none.
 * The three detail panes get neither pictures nor a bar.
 */
#include "library_ui/ListSetup.h"

#include <QBitmap>

#include "ui/KXListCtrl.h"
#include "ui/KXSkins.h"

namespace {

struct Column {
    const char* title;
    int width;
    int align;  // qv::TextFormat::Left, qv::TextFormat::Center or qv::TextFormat::Right
    int sort;   // the skinned list's sort code; 0 = none
};

// Taking the array by reference lets N come from the table itself, so a column added to a table
// needs no separate count.
template <std::size_t N>
void AddColumns(CProgressListCtrl& list, const Column (&columns)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
        const int c = static_cast<int>(i);
        list.InsertColumn(c, columns[i].title, columns[i].align, columns[i].width);
        // `align` is OR-ed with other TextFormat flags, so it must itself be one of the TextFormat
        // alignment flags.
        list.SetColumnTextFormat(c, columns[i].align | qv::TextFormat::VCenter | qv::TextFormat::SingleLine);
        list.SetColumnSortCode(c, columns[i].sort);
    }
    // The height is set once per list, after all of its columns have been added.
    list.SetRowHeight(20);
}

}  // namespace

SkinPixmap LoadImageStrip(const char* fileName) { return TheSkins().SysFile(fileName, true); }

void SetupTaskList(CProgressListCtrl& list) {
    static const Column columns[] = {
        {"状态", 50, qv::TextFormat::Center, 128},
        {"书名", 175, qv::TextFormat::Center, 1},
        {"作者", 98, qv::TextFormat::Center, 1},
        {"大小", 75, qv::TextFormat::Right, 513},
        {"下载进度", 180, qv::TextFormat::Right, 16},
        {"速度", 80, qv::TextFormat::Right, 259},
        // 70 rather than 60: "00:03:40" in this platform's list font needs it.
        {"剩余时间", 70, qv::TextFormat::Right, 1},
        {"种子数量", 90, qv::TextFormat::Right, 1},
    };
    AddColumns(list, columns);
    // Column 0 (status) carries the row pictures, taken from the strip loaded on the next line.
    list.imageColumn = TaskCol::kStatus;
    list.SetImageList(LoadImageStrip("DM_List.bmp"), 16);
    list.progressBack.SetName("DM_ListProcessBack");
    list.progressBar.SetName("DM_ListProcessItem");
    // The names are set first because ApplySkin receives only the skin set. The two bars are then
    // also registered with the skins as stretch images.
    list.progressBack.ApplySkin(TheSkins());
    list.progressBar.ApplySkin(TheSkins());
    TheSkins().AddStretchImage(&list.progressBack);
    TheSkins().AddStretchImage(&list.progressBar);
    // Column 4 is the fifth table entry, the one given 180 pixels for the bar.
    list.AddProgressColumn(TaskCol::kProgress);
}

void SetupBookList(CProgressListCtrl& list) {
    static const Column columns[] = {
        {"日期", 85, qv::TextFormat::Left, 1},   {"书名", 230, qv::TextFormat::Left, 1},
        {"作者", 150, qv::TextFormat::Left, 1},  {"页数", 110, qv::TextFormat::Right, 16},
        {"书签", 120, qv::TextFormat::Right, 1}, {"阅读", 120, qv::TextFormat::Right, 1},
    };
    AddColumns(list, columns);
    // The same picture list as the task list, but the rows carry none: every column shows text.
    list.imageColumn = -1;
    list.SetImageList(LoadImageStrip("DM_List.bmp"), 16);
}

void SetupPeerList(CProgressListCtrl& list) {
    static const Column columns[] = {
        {"用户IP", 200, qv::TextFormat::Left, 1},        {"客户端", 80, qv::TextFormat::Right, 4},
        {"下载速度", 100, qv::TextFormat::Right, 259},   {"上传速度", 100, qv::TextFormat::Right, 259},
        {"下载字节数", 100, qv::TextFormat::Right, 513}, {"上传字节数", 100, qv::TextFormat::Right, 513},
    };
    AddColumns(list, columns);
    list.imageColumn = -1;
}

void SetupFileList(CProgressListCtrl& list) {
    // A sort code of 0 means none (see Column), so the file and information panes never sort.
    static const Column columns[] = {{"文件名", 420, qv::TextFormat::Left, 0},
                                     {"文件大小", 80, qv::TextFormat::Right, 0},
                                     {"进度", 80, qv::TextFormat::Right, 0}};
    AddColumns(list, columns);
    list.imageColumn = -1;
}

void SetupInfoList(CProgressListCtrl& list) {
    static const Column columns[] = {{"项目名称", 200, qv::TextFormat::Left, 0},
                                     {"信息", 450, qv::TextFormat::Right, 0}};
    AddColumns(list, columns);
    list.imageColumn = -1;
}
