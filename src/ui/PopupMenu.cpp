/*
 * Builds the program's context menus from registered menu templates and runs them at the cursor. A
 * proxy style draws separators as a coloured line over a white one and paints the highlighted
 * entry with a stretch image. A title strip with a three-colour gradient heads the menu.
 * BuildPopupMenu fills the menu from the template's first popup and adds item images and optional
 * category entries. TrackAndDeliver then runs the menu modally and sends the chosen command id to
 * the owner.
 */
#include "ui/PopupMenu.h"

#include <QCursor>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <QWidgetAction>

#include "ui/KXDialog.h"
#include "ui/KXSkins.h"
#include "ui/MenuTemplate.h"

namespace {

const QColor kSeparator(0xC2, 0xE7, 0xF2);

// Draws the highlighted entry from the menu's item image and the program's separators.
class MenuStyle : public QProxyStyle {
public:
    void drawControl(ControlElement el, const QStyleOption* opt, QPainter* p,
                     const QWidget* w) const override {
        const auto* menu = qobject_cast<const CNewMenu*>(w);
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(opt);
        // Only menu items of a CNewMenu are drawn here; other elements and widgets go to the base
        // style.
        if (el == CE_MenuItem && menu && item) {
            if (item->menuItemType == QStyleOptionMenuItem::Separator) {
                // The background is filled first, then a one-pixel line in the separator colour
                // with a white one below it, at mid-height.
                p->fillRect(item->rect, item->palette.window());
                const int mid = item->rect.top() + item->rect.height() / 2;
                p->fillRect(item->rect.left(), mid, item->rect.width(), 1, kSeparator);
                p->fillRect(item->rect.left(), mid + 1, item->rect.width(), 1, Qt::white);
                return;
            }
            // Disabled entries never show the picture highlight.
            const bool selected = (item->state & State_Selected) && (item->state & State_Enabled);
            if (selected && menu->HasItemImage()) {
                menu->ItemImage().Draw(*p, item->rect);
                QStyleOptionMenuItem copy(*item);
                // Clearing the selected state stops the base style from painting its own highlight
                // over the picture.
                copy.state &= ~State_Selected;
                // Let the base draw text and arrows over the picture without its own fill.
                copy.palette.setBrush(QPalette::Window, Qt::transparent);
                copy.palette.setBrush(QPalette::Base, Qt::transparent);
                copy.palette.setBrush(QPalette::Button, Qt::transparent);
                QProxyStyle::drawControl(el, &copy, p, w);
                return;
            }
        }
        QProxyStyle::drawControl(el, opt, p, w);
    }
};

// The title strip: the three title colours left to right behind the title.
class TitleStrip : public QWidget {
public:
    TitleStrip(CNewMenu* menu) : QWidget(menu), m_menu(menu) { setMinimumHeight(22); }
    // The menu sizes its widget entries by their size hint; a plain widget has none.
    QSize sizeHint() const override {
        QFont f = font();
        f.setBold(true);
        // The 16 pixels match the 8-pixel text inset on each side in paintEvent.
        return QSize(QFontMetrics(f).horizontalAdvance(m_menu->Title()) + 16, 22);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QLinearGradient g(0, 0, width(), 0);
        g.setColorAt(0, m_menu->titleColors[0]);
        g.setColorAt(0.5, m_menu->titleColors[1]);
        g.setColorAt(1, m_menu->titleColors[2]);
        p.fillRect(rect(), g);
        QFont f = font();
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(rect().adjusted(8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, m_menu->Title());
    }

private:
    CNewMenu* m_menu;
};

}  // namespace

CNewMenu::CNewMenu(QWidget* parent) : QMenu(parent) {
    auto* style = new MenuStyle();
    // setStyle does not take ownership, so parenting the style deletes it with the menu.
    style->setParent(this);
    setStyle(style);
    titleColors[0] = QColor(0x8F, 0xD2, 0xEF);
    titleColors[1] = QColor(0x64, 0xD0, 0xF6);
    titleColors[2] = QColor(0x38, 0xAF, 0xE2);
}

void CNewMenu::SetMenuTitle(const QString& title, int /*flags*/, int /*icon*/) {
    m_title = title;
    auto* action = new QWidgetAction(this);
    action->setDefaultWidget(new TitleStrip(this));
    action->setText(title);
    // Disabled so the strip cannot be highlighted or chosen.
    action->setEnabled(false);
    const auto existing = actions();
    // Inserted before the first entry so the title heads the menu. Each call adds another strip.
    insertAction(existing.isEmpty() ? nullptr : existing.first(), action);
}

void CNewMenu::SetMenuTitleColors(const QColor& left, const QColor& middle, const QColor& right) {
    titleColors[0] = left;
    titleColors[1] = middle;
    titleColors[2] = right;
}

bool CNewMenu::LoadItemImage(const std::string& path) { return m_itemImage.LoadFromFile(path, 1, 2, 0, 2); }

void CNewMenu::AppendFromTemplate(const std::vector<MenuItemTemplate>& items) {
    for (const MenuItemTemplate& it : items) {
        if (it.IsSeparator()) {
            addSeparator();
        } else if (it.IsPopup()) {
            // Parented to this menu, so submenus are deleted with it.
            auto* sub = new CNewMenu(this);
            sub->setTitle(QString::fromUtf8(it.text));
            // A popup's entries share its item image.
            sub->m_itemImage.SetImage(SkinPixmap(), QMargins());
            sub->AppendFromTemplate(it.children);
            addMenu(sub);
        } else {
            QAction* a = addAction(QString::fromUtf8(it.text ? it.text : ""));
            // TrackAndDeliver reads this stored id back from the chosen action. A null text
            // becomes an empty label.
            a->setData(it.id);
        }
    }
}

void CNewMenu::DropIcons() {
    for (QAction* a : actions()) a->setIcon(QIcon());
}

CNewMenu* BuildPopupMenu(int menuId, QWidget* parent, const std::vector<std::string>* categories,
                         const std::string& currentCategory) {
    const MenuTemplate* t = FindMenuTemplate(menuId);
    if (!t) return nullptr;
    // Only the first popup of the template's top level is used. A missing template, or one without
    // a popup, yields nullptr.
    const MenuItemTemplate* popup = nullptr;
    for (const MenuItemTemplate& it : t->items) {
        if (it.IsPopup()) {
            popup = &it;
            break;
        }
    }
    if (!popup) return nullptr;
    const std::string imagePath = TheSkins().GetSysFolder() + "menu_item2.bmp";
    auto* menu = new CNewMenu(parent);
    menu->AppendFromTemplate(popup->children);
    menu->SetMenuTitle(QStringLiteral("QUORVIA"), 6, -1);
    menu->SetMenuTitleColors(QColor(0x8F, 0xD2, 0xEF), QColor(0x64, 0xD0, 0xF6), QColor(0x38, 0xAF, 0xE2));
    // The item image is loaded only while a skin is in use. Submenus then take it only when the
    // top menu reports one.
    if (!TheSkins().GetSkinName().empty()) menu->LoadItemImage(imagePath);
    menu->DropIcons();
    const auto entries = menu->actions();
    for (QAction* a : entries) {
        if (auto* sub = qobject_cast<CNewMenu*>(a->menu())) {
            if (menu->HasItemImage()) sub->LoadItemImage(imagePath);
            sub->DropIcons();
        }
    }
    // The title strip sits at index 0, so entry 3 is the third template entry. The categories go
    // into its submenu.
    if (categories && entries.size() > 3) {
        if (auto* sub = qobject_cast<CNewMenu*>(entries[3]->menu())) {
            const auto& names = *categories;
            for (std::size_t i = 0; i < names.size(); ++i) {
                QAction* a = sub->addAction(QStringLiteral("   ") + QString::fromStdString(names[i]));
                a->setData(kCategoryCommandBase + static_cast<int>(i));
                // Example: categories A and B, with B current, give "   A" as kCategoryCommandBase
                // and "   B" as kCategoryCommandBase + 1, with B disabled.
                if (names[i] == currentCategory) a->setEnabled(false);
            }
        }
    }
    return menu;
}

namespace {
int TrackAndDeliver(CNewMenu* menu, QWidget* owner) {
    if (!menu) return 0;
    const QPoint at = QCursor::pos();
    // exec blocks until an entry is chosen or the menu is dismissed. It also returns entries
    // picked from submenus.
    QAction* chosen = menu->exec(at);
    // A dismissed menu, or an action without stored data, gives 0, and then nothing is sent.
    const int id = chosen ? chosen->data().toInt() : 0;
    // Deletion is deferred to the event loop rather than done inside this call.
    menu->deleteLater();
    if (id == 0) return 0;
    // A CKXDialog owner receives the id through SendCommand; any other owner receives it as a
    // command message.
    if (auto* dlg = qobject_cast<CKXDialog*>(owner))
        dlg->SendCommand(id);
    else if (owner)
        SendKXMessage(owner, qv::Msg::Command, static_cast<std::uintptr_t>(id), 0);
    return id;
}
}  // namespace

int ShowPopupMenu(int menuId, QWidget* owner) {
    return TrackAndDeliver(BuildPopupMenu(menuId, owner), owner);
}

int ShowCategoryPopupMenu(int menuId, QWidget* owner, const std::vector<std::string>& categories,
                          const std::string& currentCategory) {
    return TrackAndDeliver(BuildPopupMenu(menuId, owner, &categories, currentCategory), owner);
}
