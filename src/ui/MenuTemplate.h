#pragma once

#include <vector>

// A menu resource as a table: a popup is an entry with children; a separator has id 0
// and no text.
struct MenuItemTemplate {
    int id;
    const char* text;
    std::vector<MenuItemTemplate> children;
    bool IsSeparator() const { return id == 0 && !text; }
    bool IsPopup() const { return !children.empty(); }
};

// Command ids of the book list's "转移至" submenu: category i (0..9) is this + i.
inline constexpr int kCategoryCommandBase = 35000;

struct MenuTemplate {
    int id;
    // The resource's top level; ShowPopupMenu uses the first popup.
    std::vector<MenuItemTemplate> items;
};

const MenuTemplate* FindMenuTemplate(int id);
void RegisterMenuTemplate(const MenuTemplate& tmpl);

// The program's string table (string 101 …); nullptr when unknown.
const char* LoadResString(int id);

// The built-in HTML pages 148 and 150 (UTF-8); nullptr for any other number.
const char* LoadResHtml(int id);
