#pragma once

#include <string>
#include <vector>

#include <QMenu>

#include "ui/KXStretchImage.h"
#include "ui/MenuTemplate.h"

class QWidget;

// The owner-drawn menu: a title strip "QUORVIA" as its first entry, separators in
// #C2E7F2 over white, and the highlighted entry drawn from the skin's "menu_item2.bmp"
// (or the plain highlight when that file is missing).
class CNewMenu : public QMenu {
    Q_OBJECT
public:
    explicit CNewMenu(QWidget* parent = nullptr);

    // Puts the title strip in as the new first entry; flags and icon are kept for callers.
    void SetMenuTitle(const QString& title, int flags, int icon = -1);
    void SetMenuTitleColors(const QColor& left, const QColor& middle, const QColor& right);
    bool LoadItemImage(const std::string& path);
    bool HasItemImage() const { return m_itemImage.IsLoaded(); }
    QString Title() const { return m_title; }

    // Fills this menu (and its submenus) from a menu table's entries.
    void AppendFromTemplate(const std::vector<struct MenuItemTemplate>& items);
    // Drops the icon of every entry, so entries are drawn without one.
    void DropIcons();

    const CKXStretchImage& ItemImage() const { return m_itemImage; }
    QColor titleColors[3];

private:
    QString m_title;
    CKXStretchImage m_itemImage;
};

// Shows menu `menuId`'s first popup at the cursor; the chosen command goes to `owner`
// as an ordinary command (a CKXDialog's OnCommand). Returns when the menu has closed.
// The chosen id (0 when none).
int ShowPopupMenu(int menuId, QWidget* owner);
// The same for the book list's menu (133): the "转移至" submenu (position 3, counting
// the title) gets `categories` in their order with ids 35000 + i; the entry equal to
// `currentCategory` is greyed.
int ShowCategoryPopupMenu(int menuId, QWidget* owner, const std::vector<std::string>& categories,
                          const std::string& currentCategory);

// Builds the menu without showing it (what the two operations show; tests read it).
// `categories` non-null adds the category entries.
CNewMenu* BuildPopupMenu(int menuId, QWidget* parent, const std::vector<std::string>* categories = nullptr,
                         const std::string& currentCategory = {});
