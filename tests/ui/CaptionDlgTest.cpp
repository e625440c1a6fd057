// Caption buttons, the maximise toggle, the caption band and closing.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "ui/CaptionDlg.h"
#include "ui/KXButtonImage.h"
#include "util/ResultCodes.h"
#include "web/QuickReadIds.h"

namespace {
// Counts CanClose calls and lets a test veto closing through allowClose.
class TestCaptionDlg : public CCaptionDlg {
public:
    explicit TestCaptionDlg(bool mainStyle) : CCaptionDlg(QuickReadIds::kIddQuickRead) {
        // Clearing main style leaves only the close button, as the second test checks.
        if (!mainStyle) ClearMainStyle();
    }
    using CKXDialog::EnsureInitialised;
    int canCloseAsked = 0;
    bool allowClose = true;
    bool CanClose() override {
        ++canCloseAsked;
        return allowClose;
    }
};

// Position of the child with that id, in dialog coordinates.
QPoint Pos(CCaptionDlg& d, int id) { return d.GetDlgItem(id)->pos(); }
}  // namespace

TEST(CaptionDlg, ButtonsSitAtTheRightEdge) {
    TestCaptionDlg dlg(true);
    dlg.EnsureInitialised();
    dlg.resize(600, 400);
    dlg.show();
    const int W = dlg.width();
    // Buttons are 17 px square at 17 px steps: close at W-19, maximise at W-36, minimise at W-53,
    // all 6 px down.
    EXPECT_EQ(Pos(dlg, CCaptionDlg::kCloseId), QPoint(W - 19, 6));
    EXPECT_EQ(Pos(dlg, CCaptionDlg::kMaxId), QPoint(W - 36, 6));
    EXPECT_EQ(Pos(dlg, CCaptionDlg::kMinId), QPoint(W - 53, 6));
    EXPECT_EQ(dlg.GetDlgItem(CCaptionDlg::kCloseId)->size(), QSize(17, 17));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("悦卷阅读器"));
    // Without a maximise button the minimise button takes its place.
    dlg.ShowMaxButton(false);
    // Minimise moves into maximise's W-36 slot.
    EXPECT_EQ(Pos(dlg, CCaptionDlg::kMinId), QPoint(W - 36, 6));
    dlg.resize(500, 400);
    // Layout follows the new width: close at 500-19 = 481.
    EXPECT_EQ(Pos(dlg, CCaptionDlg::kCloseId), QPoint(500 - 19, 6));
    EXPECT_EQ(Pos(dlg, CCaptionDlg::kMinId), QPoint(500 - 36, 6));
}

TEST(CaptionDlg, WithoutMainStyleOnlyTheCloseButtonExists) {
    TestCaptionDlg dlg(false);
    dlg.EnsureInitialised();
    dlg.show();
    EXPECT_EQ(Pos(dlg, CCaptionDlg::kCloseId), QPoint(dlg.width() - 19, 6));
    EXPECT_EQ(dlg.GetDlgItem(CCaptionDlg::kMaxId), nullptr);
    EXPECT_EQ(dlg.GetDlgItem(CCaptionDlg::kMinId), nullptr);
}

TEST(CaptionDlg, DoubleClickAboveTheBandToggles) {
    TestCaptionDlg dlg(true);
    dlg.EnsureInitialised();
    dlg.resize(500, 350);
    dlg.move(40, 30);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    // A double-click at y=30 leaves state 2, while one at y=29 makes it 3, so the toggling band
    // ends between those rows.
    QTest::mouseDClick(&dlg, Qt::LeftButton, {}, QPoint(200, 30));
    EXPECT_EQ(dlg.WindowState(), 2);
    QTest::mouseDClick(&dlg, Qt::LeftButton, {}, QPoint(200, 29));
    EXPECT_EQ(dlg.WindowState(), 3);
    EXPECT_TRUE(dlg.IsWindowMaxmize());
    const QSize avail = QGuiApplication::primaryScreen()->availableGeometry().size();
    // Maximised means the primary screen's available area, placed at 0,0.
    EXPECT_EQ(dlg.size(), avail);
    EXPECT_EQ(dlg.pos(), QPoint(0, 0));
    dlg.SendCommand(CCaptionDlg::kMaxId);  // back to the saved placement
    EXPECT_EQ(dlg.WindowState(), 2);
    EXPECT_EQ(dlg.size(), QSize(500, 350));
    // With maximising disallowed, ToggleMaximize leaves the state unchanged.
    dlg.SetMaximizeAllowed(false);
    dlg.ToggleMaximize();
    EXPECT_EQ(dlg.WindowState(), 2);
}

TEST(CaptionDlg, CloseButtonHidesOrAsksCanClose) {
    TestCaptionDlg dlg(true);
    dlg.EnsureInitialised();
    dlg.SetHideOnClose(true);
    dlg.show();
    dlg.SendCommand(CCaptionDlg::kCloseId);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.canCloseAsked, 0);  // hiding never asks

    dlg.SetHideOnClose(false);
    dlg.allowClose = false;
    int result = -1;
    // The single shot fires only once DoModal's loop runs, so these commands reach a modal dialog.
    QTimer::singleShot(0, &dlg, [&] {
        dlg.SendCommand(CCaptionDlg::kCloseId);  // vetoed
        QTest::keyClick(&dlg, Qt::Key_Escape);   // vetoed too
        EXPECT_TRUE(dlg.isVisible());
        dlg.allowClose = true;
        dlg.SendCommand(CCaptionDlg::kCloseId);
    });
    result = dlg.DoModal();
    EXPECT_EQ(result, qv::DialogResult::Cancel);
    // Three asks: the vetoed close button, the vetoed Escape, and the allowed close, which still
    // ends with Cancel.
    EXPECT_EQ(dlg.canCloseAsked, 3);
}
