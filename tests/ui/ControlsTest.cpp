// The smaller controls: buttons without images, the edit's hint, the splitter, skins.
#include <gtest/gtest.h>

#include <QDir>
#include <QTest>

#include "TestSupport.h"
#include "ui/KXButtonImage.h"
#include "ui/KXDialog.h"
#include "ui/KXEdit.h"
#include "ui/KXSkins.h"
#include "ui/KXSplitter.h"
#include "ui/KXStretchImage.h"
#include "web/QuickReadIds.h"

TEST(KXButtonImage, StatesAndFallbackPainting) {
    CKXButtonImage b;
    b.setText(QStringLiteral("确定"));
    b.resize(60, 20);
    // Registered before loading from a folder that does not exist, so no image arrives.
    TheSkins().AddBtnImage(&b, "NoSuchImage");
    TheSkins().LoadSkin("/nonexistent/", "Default");
    EXPECT_FALSE(b.HasImage());
    // Without an image the button paints a plain fallback rather than nothing.
    const QImage img = b.grab().toImage();  // a missing image paints a plain button
    EXPECT_FALSE(img.isNull());
    EXPECT_EQ(b.CurrentFrame(), CKXButtonImage::kNormal);
    // Only the first argument differs between these two calls, and it alone switches between the
    // selected and normal frames.
    b.SetDefButtons(1, 1, 0, 1);
    EXPECT_EQ(b.CurrentFrame(), CKXButtonImage::kSelected);
    b.SetDefButtons(0, 1, 0, 1);
    EXPECT_EQ(b.CurrentFrame(), CKXButtonImage::kNormal);
    b.setEnabled(false);
    // Disabling wins over the default-button frames.
    EXPECT_EQ(b.CurrentFrame(), CKXButtonImage::kDisabled);
}

TEST(KXSkins, LoadFillsRegisteredItemsFromTheSysFolder) {
    testsupport::TempDir dir;
    QDir().mkpath(QString::fromStdString(dir / "Skins/Test/Sys"));
    QPixmap strip(50, 10);
    strip.fill(Qt::red);
    ASSERT_TRUE(strip.save(QString::fromStdString(dir / "Skins/Test/Sys/btn.bmp"), "BMP"));
    // The 50 px strip with 5 gives 10 px frames, matching the 10x10 sizeHint. The bar's last four
    // numbers match the expected borders 3,0,3,0.
    testsupport::WriteFile(dir / "Skins/Test/Sys/skin.txt", "btn 5 1 1 1 1\nbar 1 3 0 3 0\n");
    QPixmap bar(12, 6);
    bar.fill(Qt::blue);
    ASSERT_TRUE(bar.save(QString::fromStdString(dir / "Skins/Test/Sys/bar.bmp"), "BMP"));

    CKXButtonImage b;
    TheSkins().AddBtnImage(&b, "btn");
    CKXStretchImage s;
    s.SetName("bar");
    TheSkins().AddStretchImage(&s);
    // Registered items are filled only when LoadSkin runs.
    EXPECT_FALSE(b.HasImage());  // nothing before LoadSkin
    ASSERT_TRUE(TheSkins().LoadSkin(dir / "Skins/", "Test"));
    EXPECT_TRUE(b.HasImage());
    EXPECT_EQ(b.sizeHint(), QSize(10, 10));
    EXPECT_EQ(s.GetWidth(), 12);
    EXPECT_EQ(s.Borders(), QMargins(3, 0, 3, 0));
    // The Sys folder is the root plus the skin name plus "Sys/", with a trailing separator.
    EXPECT_EQ(TheSkins().GetSysFolder(), dir / "Skins/Test/Sys/");
    // Names never reach outside the Sys folder.
    EXPECT_TRUE(TheSkins().Image("../Sys/btn").IsNull());
}

TEST(KXEdit, HintIsNeverTheText) {
    CKXEdit e;
    e.SetHintText("请输入关键字");
    // The hint is only shown: GetText and text() both stay empty.
    EXPECT_EQ(e.GetText(), "");
    EXPECT_EQ(e.text(), QString());
    QTest::keyClicks(&e, "abc");
    EXPECT_EQ(e.GetText(), "abc");
    EXPECT_EQ(e.GetHintText(), "请输入关键字");
}

TEST(KXSplitter, DraggingSends5118AndMovesTheNeighbours) {
    struct Host : CKXDialog {
        Host() : CKXDialog(QuickReadIds::kIddQuickRead) {}
        std::vector<std::pair<std::uintptr_t, std::intptr_t>> got;
        CKXSplitterWndImage* split = nullptr;
        bool OnMessage(unsigned msg, std::uintptr_t w, std::intptr_t l, std::intptr_t&) override {
            if (msg != kMsgSplitterMoved) return false;
            got.emplace_back(w, l);
            // The host does the move itself: l carries the splitter and w the new x.
            reinterpret_cast<CKXSplitterWndImage*>(l)->MoveWindowBySplitter(static_cast<int>(w));
            return true;
        }
    } host;
    host.resize(400, 200);
    QWidget left(&host), right(&host);
    left.setGeometry(0, 0, 100, 200);
    right.setGeometry(105, 0, 295, 200);
    CKXSplitterWndImage split(&host);
    split.setGeometry(100, 0, 5, 200);
    split.SetWindows(&left, &right);
    CKXSplitterWndImage twin(&host);
    twin.setGeometry(100, 0, 5, 50);
    split.SetGroup(&twin);
    host.show();
    // Pressing at x=2 and releasing at x=42 drags 40 px, so the splitter's left edge goes from 100
    // to 100+42-2 = 140.
    QTest::mousePress(&split, Qt::LeftButton, {}, QPoint(2, 50));
    QMouseEvent move(QEvent::MouseMove, QPointF(42, 50), split.mapToGlobal(QPointF(42, 50)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&split, &move);
    QTest::mouseRelease(&split, Qt::LeftButton, {}, QPoint(42, 50));
    ASSERT_EQ(host.got.size(), 1u);
    EXPECT_EQ(host.got[0].first, 140u);
    EXPECT_EQ(host.got[0].second, reinterpret_cast<std::intptr_t>(&split));
    EXPECT_EQ(split.x(), 140);
    // The grouped twin follows the splitter to the same x.
    EXPECT_EQ(twin.x(), 140);
    EXPECT_EQ(left.width(), 140);
    // Right starts after the 5 px splitter at 145, and its width is 400-145 = 255.
    EXPECT_EQ(right.geometry(), QRect(145, 0, 255, 200));
}
