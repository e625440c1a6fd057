// The program's menus and strings. Entry texts are exact, leading blanks included.
#include <map>

#include "app/MainDlgIds.h"
#include "library_ui/DownloadMngrIds.h"
#include "reader/ReaderIds.h"
#include "ui/MenuTemplate.h"

namespace {
// The entry with id 0, no text and no children that every table places between groups.
const MenuItemTemplate kSep{0, nullptr, {}};

// Function-local static, so registration works even from other static initialisers. A second
// registration under the same id replaces the first.
std::map<int, MenuTemplate>& Registered() {
    static std::map<int, MenuTemplate> map;
    return map;
}

// Built once on first use and never changed afterwards, so pointers into it stay valid for the
// rest of the run.
const std::vector<MenuTemplate>& Builtin() {
    static const std::vector<MenuTemplate> menus = {
        {IDM_TASKLIST,
         {{0,
           "List_R",
           {{ID_TASK_STOP, " 停止", {}},
            {ID_TASK_PAUSE, " 暂停", {}},
            {ID_TASK_RESUME, " 继续", {}},
            kSep,
            {ID_TASK_DELETE, " 删除任务", {}},
            kSep,
            {ID_TASK_OPENFOLDER, " 打开所在目录", {}}}}}},
        {IDM_BOOKLIST,
         {{0,
           "List_R",
           {{ID_BOOK_READ, " 阅读", {}},
            {ID_BOOK_DELETE, " 删除", {}},
            {0, " 转移至", {{ID_BOOK_TO_SHELF, "   我的书架", {}}, kSep}},
            kSep,
            {ID_BOOK_INFO, " 图书信息", {}}}}}},
        {IDM_READER_COLOR,
         {{0,
           "Color",
           {{ID_BACKGROUND_COLOR, " 背景颜色", {}},
            {ID_PAGE_COLOR, " 页面颜色", {}},
            kSep,
            {ID_DEFAULT_COLORS, " 恢复默认", {}}}}}},
        {IDM_READER_BOOKMARK,
         {{0,
           "Bookmark",
           {{ID_INSERT_BOOKMARK, " 插入书签", {}},
            {ID_GOTO_BOOKMARK, " 至书签处", {}},
            kSep,
            {ID_FIRST_PAGE, " 返回首页", {}},
            {ID_LAST_PAGE, " 转至末页", {}}}}}},
        // The reader's menu over selected text.
        {IDM_READER_COPY, {{0, "Copy", {{ID_COPY_TEXT, " 复制", {}}}}}},
        {MainDlgIds::kMenuTray,
         {{0,
           "Tray",
           {{kCmdShowMainWindow, " 打开主界面", {}},
            kSep,
            {MainDlgIds::kCmdAbout, " 关于悦卷阅读器", {}},
            {MainDlgIds::kCmdVisitSite, " 访问悦卷网", {}},
            kSep,
            {kCmdExitApp, " 退出", {}}}}}},
        {IDM_READER_ZOOM,
         {{0,
           "Zoom",
           {{ID_FIT_PAGE, "适合页面", {}},
            {ID_FIT_WIDTH, "适合宽度", {}},
            kSep,
            {ID_ZOOM_100, "原始大小（100%）", {}},
            {ID_ZOOM_125, "125%", {}},
            {ID_ZOOM_150, "150%", {}},
            {ID_ZOOM_200, "200%", {}}}}}},
    };
    return menus;
}
}  // namespace

// A registered template wins over a built-in one with the same id. For example, after
// RegisterMenuTemplate of an IDM_TASKLIST menu, every later lookup returns that one instead of the
// table below. An unknown id gives nullptr.
const MenuTemplate* FindMenuTemplate(int id) {
    auto it = Registered().find(id);
    if (it != Registered().end()) return &it->second;
    for (const MenuTemplate& m : Builtin()) {
        if (m.id == id) return &m;
    }
    return nullptr;
}

// A pointer already handed out for this id keeps pointing at the same map entry, and it sees the
// new contents.
void RegisterMenuTemplate(const MenuTemplate& tmpl) { Registered()[tmpl.id] = tmpl; }

// Only string 101 exists; every other id returns nullptr, which callers must check.
const char* LoadResString(int id) {
    switch (id) {
        case 101:
            return "关于 Quorvia(&A)...";
        default:
            return nullptr;
    }
}
