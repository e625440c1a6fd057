// The dialog base: template children by id, commands, messages, timers, resize rules.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include <QEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "TestSupport.h"
#include "library_ui/DownloadMngrIds.h"
#include "ui/DialogTemplate.h"
#include "ui/FirstPaint.h"
#include "ui/KXButtonImage.h"
#include "ui/KXDialog.h"
#include "util/ResultCodes.h"
#include "web/QuickReadIds.h"

using testsupport::WaitFor;
using namespace std::chrono_literals;
using namespace QuickReadIds;

namespace {
// Two private messages of the probe's own.
constexpr unsigned kMsgSent = qv::Msg::User + 0x50, kMsgPosted = qv::Msg::User + 0x51;

class ProbeDlg : public CKXDialog {
public:
    explicit ProbeDlg(int id) : CKXDialog(id) {}
    using CKXDialog::EnsureInitialised;
    std::vector<int> commands;
    std::vector<std::tuple<unsigned, std::uintptr_t, std::intptr_t>> messages;
    std::vector<int> timers;
    bool inited = false;

protected:
    bool OnInitDialog() override {
        inited = GetDlgItem(kHomeButton) != nullptr;  // children exist by now
        return true;
    }
    bool OnCommand(int id) override {
        commands.push_back(id);
        return id != qv::DialogResult::Ok;
    }
    bool OnMessage(unsigned msg, std::uintptr_t w, std::intptr_t l, std::intptr_t& result) override {
        messages.emplace_back(msg, w, l);
        result = static_cast<std::intptr_t>(w) * 2;
        return true;
    }
    void OnTimer(int id) override {
        timers.push_back(id);
        if (id == 7) KillTimer(7);
    }
};
}  // namespace

TEST(DialogUnits, FollowTheDialogFontRule) {
    // 6 x 12 base units: 1.5 px per unit, halves rounded up.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 2}, {2, 3}, {14, 21}, {50, 75}, {529, 794}, {198, 297}};
    for (auto [du, px] : cases) {
        EXPECT_EQ(DuToPxX(du), px) << du;
        EXPECT_EQ(DuToPxY(du), px) << du;
    }
}

TEST(KXDialog, BuildsTemplateChildrenWithIdsBeforeInit) {
    ProbeDlg dlg(kIddQuickRead);
    dlg.EnsureInitialised();
    EXPECT_TRUE(dlg.inited);
    EXPECT_EQ(dlg.size(), QSize(794, 297));
    auto* b = dlg.Item<CKXButtonImage>(kRegisterButton);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->geometry(), QRect(134, 5, 75, 21));  // 89,3 50x14 in dialog units
    EXPECT_EQ(ControlId(b), kRegisterButton);
    EXPECT_EQ(dlg.GetDlgItem(4242), nullptr);
    dlg.SetDlgItemString(kRegisterButton, "注册");
    EXPECT_EQ(b->text(), QStringLiteral("注册"));
    EXPECT_EQ(dlg.GetDlgItemString(kRegisterButton), "注册");
}

TEST(KXDialog, ClicksBecomeCommandsAndUnhandledOkEndsTheDialog) {
    ProbeDlg dlg(kIddQuickRead);
    dlg.EnsureInitialised();
    dlg.show();
    QTest::mouseClick(dlg.Item<CKXButtonImage>(kProgressButton), Qt::LeftButton);
    ASSERT_EQ(dlg.commands, std::vector<int>{kProgressButton});
    // qv::DialogResult::Ok is not taken by the handler, so the base ends the dialog with it.
    QTimer::singleShot(0, &dlg, [&] { dlg.SendCommand(qv::DialogResult::Ok); });
    EXPECT_EQ(dlg.DoModal(), qv::DialogResult::Ok);
    EXPECT_FALSE(dlg.isVisible());
}

TEST(KXDialog, SentMessagesReturnResultsAndPostedOnesArriveFromOtherThreads) {
    ProbeDlg dlg(kIddQuickRead);
    EXPECT_EQ(dlg.SendMsg(kMsgSent, 21, -5), 42);
    std::thread worker([&] { dlg.PostMsg(kMsgPosted, 3, 4); });
    worker.join();
    ASSERT_TRUE(WaitFor([&] { return dlg.messages.size() == 2; }, std::chrono::seconds(2), true));
    EXPECT_EQ(dlg.messages[1], std::make_tuple(kMsgPosted, std::uintptr_t{3}, std::intptr_t{4}));
}

TEST(KXDialog, TimersFireByIdUntilKilled) {
    ProbeDlg dlg(kIddQuickRead);
    dlg.SetTimer(7, 1);
    dlg.SetTimer(2, 5);
    ASSERT_TRUE(WaitFor([&] { return std::count(dlg.timers.begin(), dlg.timers.end(), 2) >= 3; },
                        std::chrono::seconds(3), true));
    EXPECT_EQ(std::count(dlg.timers.begin(), dlg.timers.end(), 7), 1);
    EXPECT_FALSE(dlg.HasTimer(7));
    dlg.KillTimer(2);
    const auto n = dlg.timers.size();
    QTest::qWait(30);
    EXPECT_EQ(dlg.timers.size(), n);
}

TEST(KXResize, EdgeRulesFollowOrStay) {
    // left/top 2 follow, 0 stay; right/bottom 0 follow, 2 stay.
    struct Case {
        int l, t, r, b;
        QRect expected;
    } cases[] = {
        {0, 0, 0, 0, QRect(10, 10, 150, 120)},  // stretches
        {2, 2, 0, 0, QRect(60, 40, 100, 90)},   // moves with the bottom-right corner
        {0, 0, 2, 2, QRect(10, 10, 100, 90)},   // stays
        {0, 2, 0, 0, QRect(10, 40, 150, 90)},   // bottom strip
    };
    for (const Case& c : cases) {
        ProbeDlg dlg(kIddQuickRead);
        dlg.resize(400, 300);
        dlg.show();
        QWidget child(&dlg);
        child.setGeometry(10, 10, 100, 90);
        dlg.AddResizeCtrl(c.l, c.t, c.r, c.b, &child);
        dlg.resize(450, 330);
        QApplication::sendPostedEvents();
        EXPECT_EQ(child.geometry(), c.expected) << c.l << c.t << c.r << c.b;
    }
}

TEST(KXDialog, ChildPanelIgnoresEscape) {
    QWidget host;
    ProbeDlg panel(IDD_DOWNLOADMNGR);
    panel.Create(&host);
    host.show();
    panel.show();
    QTest::keyClick(&panel, Qt::Key_Escape);
    EXPECT_TRUE(panel.isVisible());
}

// A dialog destroyed inside its own modal loop (by its parent going, or deleted by a
// handler, after it ended or not) leaves the loop with its code, or qv::DialogResult::Cancel.
TEST(KXDialog, DestroyedInsideItsModalLoopLeavesTheLoop) {
    struct Case {
        bool viaParent;
        int endedWith;  // 0: not ended before it goes
        int expected;
    };
    const Case cases[] = {{false, 0, qv::DialogResult::Cancel},
                          {true, 0, qv::DialogResult::Cancel},
                          {false, qv::DialogResult::Ok, qv::DialogResult::Ok}};
    for (const Case& c : cases) {
        auto parent = std::make_unique<QWidget>();
        auto* dlg = new ProbeDlg(kIddQuickRead);
        dlg->setParent(parent.get(), Qt::Dialog);
        QTimer::singleShot(0, [&, dlg] {
            if (c.endedWith) dlg->EndDialog(c.endedWith);
            if (c.viaParent) {
                parent.reset();
            } else {
                delete dlg;
            }
        });
        EXPECT_EQ(dlg->DoModal(), c.expected) << c.viaParent << c.endedWith;
        if (!c.viaParent) {
            EXPECT_NE(parent.get(), nullptr);
        }
    }
}

// Start-up work held back until a widget is on screen: it runs once, just after the first
// paint of a shown widget (long before the fallback), after the fallback for a hidden one,
// and never once the widget is gone.
TEST(AfterFirstPaintTest, RunsOnceAfterThePaintOrTheFallback) {
    struct Watch : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++paints;
            return false;
        }
    };
    QWidget shown;
    shown.resize(200, 100);
    Watch watch;
    shown.installEventFilter(&watch);
    int runs = 0, paintsAtRun = -1;
    AfterFirstPaint(&shown, 60000, [&] {
        ++runs;
        paintsAtRun = watch.paints;
    });
    EXPECT_EQ(runs, 0) << "never inside the call";
    shown.show();
    ASSERT_TRUE(WaitFor([&] { return runs == 1; }, 10s, true));
    EXPECT_GE(paintsAtRun, 1);
    shown.update();
    ASSERT_TRUE(WaitFor([&] { return watch.paints > paintsAtRun; }, 10s, true));
    EXPECT_EQ(runs, 1);

    QWidget hidden;
    bool fellBack = false;
    AfterFirstPaint(&hidden, 20, [&] { fellBack = true; });
    EXPECT_TRUE(WaitFor([&] { return fellBack; }, 10s, true));

    auto gone = std::make_unique<QWidget>();
    bool ranForGone = false, later = false;
    AfterFirstPaint(gone.get(), 20, [&] { ranForGone = true; });
    gone.reset();
    QTimer::singleShot(200, [&] { later = true; });
    ASSERT_TRUE(WaitFor([&] { return later; }, 10s, true));
    EXPECT_FALSE(ranForGone);
}
