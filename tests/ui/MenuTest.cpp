// The owner-drawn menus: title strip, entries, category submenu, delivery to the owner.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include "app/MainDlgIds.h"
#include "library_ui/DownloadMngrIds.h"
#include "ui/KXDialog.h"
#include "ui/PopupMenu.h"
#include "web/QuickReadIds.h"

namespace {
QStringList Texts(QMenu* m) {
    QStringList out;
    for (QAction* a : m->actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}
}  // namespace

TEST(PopupMenu, TitleStripComesFirst) {
    std::unique_ptr<CNewMenu> m(BuildPopupMenu(MainDlgIds::kMenuTray, nullptr));
    ASSERT_TRUE(m);
    EXPECT_EQ(Texts(m.get()),
              (QStringList{"QUORVIA", " 打开主界面", "-", " 关于悦卷阅读器", " 访问悦卷网", "-", " 退出"}));
    EXPECT_FALSE(m->actions()[0]->isEnabled());
    EXPECT_EQ(m->titleColors[0], QColor("#8FD2EF"));
    EXPECT_EQ(m->titleColors[2], QColor("#38AFE2"));
    EXPECT_EQ(BuildPopupMenu(99999, nullptr), nullptr);
}

TEST(PopupMenu, CategorySubmenuGreysTheCurrentCategory) {
    struct Case {
        const char* current;
        int greyed;  // index among the ten, -1 none
    } cases[] = {{"成功励志", 4}, {"我的书架", -1}, {"其它类别", 9}};
    // The owner hands the categories in; the toolkit knows nothing of the library.
    const std::vector<std::string> ten = {"古典哲学", "小说传记", "玄幻魔幻", "儿童文学", "成功励志",
                                          "营销管理", "电脑网络", "科普教育", "漫画系列", "其它类别"};
    for (const Case& c : cases) {
        std::unique_ptr<CNewMenu> m(BuildPopupMenu(IDM_BOOKLIST, nullptr, &ten, c.current));
        ASSERT_TRUE(m);
        QMenu* sub = m->actions()[3]->menu();
        ASSERT_NE(sub, nullptr);
        const auto entries = sub->actions();
        ASSERT_EQ(entries.size(), 12);
        EXPECT_EQ(entries[0]->text(), QStringLiteral("   我的书架"));
        EXPECT_TRUE(entries[0]->isEnabled());  // the resource's own entry is never touched
        for (int i = 0; i < 10; ++i) {
            QAction* a = entries[2 + i];
            EXPECT_EQ(a->data().toInt(), kCategoryCommandBase + i);
            EXPECT_EQ(a->text(), QStringLiteral("   ") + QString::fromStdString(ten[i]));
            EXPECT_EQ(a->isEnabled(), i != c.greyed) << c.current << " " << i;
        }
    }
}

TEST(PopupMenu, ChosenEntryReachesTheOwnerAsACommand) {
    struct Owner : CKXDialog {
        Owner() : CKXDialog(QuickReadIds::kIddQuickRead) {}
        int got = 0;
        bool OnCommand(int id) override {
            got = id;
            return true;
        }
    } owner;
    owner.show();
    // The menu runs its own loop: answer it once it is up, however long that takes.
    QTimer picker;
    QObject::connect(&picker, &QTimer::timeout, [&picker] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible()) return;
        picker.stop();
        for (QAction* a : menu->actions()) {
            if (a->data().toInt() == kCmdExitApp) menu->setActiveAction(a);
        }
        QTest::keyClick(menu, Qt::Key_Return);
    });
    picker.start(20);
    EXPECT_EQ(ShowPopupMenu(MainDlgIds::kMenuTray, &owner), kCmdExitApp);
    EXPECT_EQ(owner.got, kCmdExitApp);
}

// The title strip is drawn as the popup's first entry, above the resource's entries.
TEST(PopupMenu, TitleStripIsShownAboveTheEntries) {
    std::unique_ptr<CNewMenu> m(BuildPopupMenu(IDM_TASKLIST, nullptr));
    ASSERT_TRUE(m);
    m->popup(QPoint(100, 100));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m.get()));
    const QRect title = m->actionGeometry(m->actions()[0]);
    const QRect first = m->actionGeometry(m->actions()[1]);
    EXPECT_GE(title.height(), 18);
    EXPECT_LE(title.bottom(), first.top());
    const QImage shot = m->grab().toImage();
    // The strip's first title colour at its left end, left of the title text.
    const QColor left = shot.pixelColor(title.left() + 2, title.center().y());
    EXPECT_LT(std::abs(left.red() - 0x8F) + std::abs(left.green() - 0xD2) + std::abs(left.blue() - 0xEF), 30)
        << left.name().toStdString();
    m->hide();
}
