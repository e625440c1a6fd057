// The program's menus and strings. Entry texts are exact, leading blanks included.
#include <map>

#include "ui/MenuTemplate.h"

namespace {
const MenuItemTemplate kSep{0, nullptr, {}};

std::map<int, MenuTemplate>& Registered() {
    static std::map<int, MenuTemplate> map;
    return map;
}

const std::vector<MenuTemplate>& Builtin() {
    static const std::vector<MenuTemplate> menus = {
        {130,
         {{0,
           "List_R",
           {{32771, " 停止", {}},
            {32772, " 暂停", {}},
            {32773, " 继续", {}},
            kSep,
            {32774, " 删除任务", {}},
            kSep,
            {32775, " 打开所在目录", {}}}}}},
        {133,
         {{0,
           "List_R",
           {{32798, " 阅读", {}},
            {32799, " 删除", {}},
            {0, " 转移至", {{32845, "   我的书架", {}}, kSep}},
            kSep,
            {32800, " 图书信息", {}}}}}},
        {136,
         {{0,
           "Color",
           {{32805, " 背景颜色", {}}, {32806, " 页面颜色", {}}, kSep, {32807, " 恢复默认", {}}}}}},
        {137,
         {{0,
           "Bookmark",
           {{32814, " 插入书签", {}},
            {32815, " 至书签处", {}},
            kSep,
            {32816, " 返回首页", {}},
            {32817, " 转至末页", {}}}}}},
        // The reader's menu over selected text.
        {152, {{0, "Copy", {{32852, " 复制", {}}}}}},
        {140,
         {{0,
           "Tray",
           {{32823, " 打开主界面", {}},
            kSep,
            {32824, " 关于悦卷阅读器", {}},
            {32825, " 访问悦卷网", {}},
            kSep,
            {32826, " 退出", {}}}}}},
        {151,
         {{0,
           "Zoom",
           {{32846, "适合页面", {}},
            {32847, "适合宽度", {}},
            kSep,
            {32848, "原始大小（100%）", {}},
            {32849, "125%", {}},
            {32850, "150%", {}},
            {32851, "200%", {}}}}}},
    };
    return menus;
}
}  // namespace

const MenuTemplate* FindMenuTemplate(int id) {
    auto it = Registered().find(id);
    if (it != Registered().end()) return &it->second;
    for (const MenuTemplate& m : Builtin()) {
        if (m.id == id) return &m;
    }
    return nullptr;
}

void RegisterMenuTemplate(const MenuTemplate& tmpl) { Registered()[tmpl.id] = tmpl; }

const char* LoadResString(int id) {
    switch (id) {
        case 101:
            return "关于 Quorvia(&A)...";
        default:
            return nullptr;
    }
}
