// The skin at 200 % scaling, as a laptop's desktop sets it (QT_SCALE_FACTOR=2 for this
// program): every picture has a twin of twice its size, and the controls draw from the
// twins and draw their lines and text at the screen's density, so that nothing on
// screen is the 100 % picture blown up.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>
#include <QDir>
#include <QImage>

#include "TestSupport.h"
#include "ui/KXButtonImage.h"
#include "ui/KXSkins.h"
#include "ui/ProgressListCtrl.h"

namespace {

std::string SysFolder() { return testsupport::BinDir() + "/Skins/Default/Sys/"; }

QString TwinOf(const QString& file) {
    const int dot = file.lastIndexOf('.');
    return file.left(dot) + "@2x" + file.mid(dot);
}

// A picture of 100 % blown up to 200 % has every 2 × 2 block of one colour.
bool BlownUp(const QImage& img, const QRect& area) {
    for (int y = area.top() & ~1; y + 1 <= area.bottom(); y += 2)
        for (int x = area.left() & ~1; x + 1 <= area.right(); x += 2) {
            const QRgb c = img.pixel(x, y);
            if (img.pixel(x + 1, y) != c || img.pixel(x, y + 1) != c || img.pixel(x + 1, y + 1) != c)
                return false;
        }
    return true;
}

QImage Shot(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }

class HiDpi : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(qApp->devicePixelRatio(), 2.0);
        TheSkins().LoadSkin(testsupport::BinDir() + "/Skins/", "Default");
    }
};

}  // namespace

TEST_F(HiDpi, EveryPictureHasATwinOfTwiceItsSize) {
    int pictures = 0;
    for (const std::string& folder : {SysFolder(), testsupport::BinDir() + "/res/"}) {
        const QDir dir(QString::fromStdString(folder));
        for (const QString& name : dir.entryList({"*.bmp", "*.png", "*.jpg"}, QDir::Files)) {
            if (name.contains("@2x")) continue;
            ++pictures;
            const QImage base(dir.filePath(name)), twin(dir.filePath(TwinOf(name)));
            ASSERT_FALSE(base.isNull()) << name.toStdString();
            EXPECT_EQ(twin.size(), base.size() * 2) << name.toStdString();
        }
    }
    EXPECT_GE(pictures, 60);  // the skin was there to look at
}

// A button is drawn from its twin: at its own size it is the twin's normal frame pixel for
// pixel; stretched, its corners still are.
TEST_F(HiDpi, ButtonsAreDrawnFromTheTwins) {
    CKXButtonImage button;
    TheSkins().AddBtnImage(&button, "confirm");
    TheSkins().LoadSkin(testsupport::BinDir() + "/Skins/", "Default");
    ASSERT_TRUE(button.HasImage());
    button.resize(button.sizeHint());
    const QImage twin =
        QImage(QString::fromStdString(SysFolder() + "confirm@2x.bmp")).convertToFormat(QImage::Format_RGB32);
    const QSize frame(twin.width() / 5, twin.height());
    QImage shot = Shot(button);
    ASSERT_EQ(shot.size(), button.size() * 2);
    EXPECT_EQ(shot, twin.copy(QRect(QPoint(0, 0), frame)));
    EXPECT_FALSE(BlownUp(shot, shot.rect()));

    button.resize(120, 30);
    shot = Shot(button);
    const int corner = 2 * 4;  // the skin's border of 4 logical pixels
    EXPECT_EQ(shot.copy(0, 0, corner, corner), twin.copy(0, 0, corner, corner));
    EXPECT_EQ(shot.copy(shot.width() - corner, shot.height() - corner, corner, corner),
              twin.copy(frame.width() - corner, frame.height() - corner, corner, corner));
}

// Text a control draws itself, the list's grid lines and its status pictures are drawn
// at the screen's density: lines stay two device pixels of their own colour with no
// blend beside them, and neither text nor pictures are blown up.
TEST_F(HiDpi, TextLinesAndListPicturesAreSharp) {
    CKXButtonImage tab;
    TheSkins().AddBtnImage(&tab, "FrameTopA");
    TheSkins().LoadSkin(testsupport::BinDir() + "/Skins/", "Default");
    tab.setText(QStringLiteral("书籍共享"));
    tab.resize(160, 17);
    const QImage tabShot = Shot(tab);
    EXPECT_FALSE(BlownUp(tabShot, QRect(100, 6, 120, 22)));  // the caption's middle

    CProgressListCtrl list;
    list.resize(300, 80);
    list.InsertColumn(0, "s", qv::TextFormat::Left, 40);
    list.InsertColumn(1, "name", qv::TextFormat::Left, 100);
    list.SetImageList(TheSkins().SysFile("DM_List.bmp", true), 16);
    list.InsertItem(0, "book");
    list.SetItemImage(0, 0, 0);
    const QRect row = list.GetItemRect(0);
    const QImage shot = Shot(list);
    ASSERT_EQ(shot.size(), list.size() * 2);
    const int y = 2 * (row.top() + row.height() / 2);
    int white = 0;
    for (int x = 2 * 139 - 4; x <= 2 * 139 + 5; ++x) {  // around the right edge of column 1
        const QColor c = shot.pixelColor(x, y);
        EXPECT_TRUE(c == QColor(Qt::white) || c == list.evenRowColor) << x << " " << c.name().toStdString();
        white += c == QColor(Qt::white);
    }
    EXPECT_EQ(white, 2);
    const QRect icon(2 * (20 - 8), 2 * (row.top() + (row.height() - 16) / 2), 32, 32);
    EXPECT_FALSE(BlownUp(shot, icon));
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::setenv("QT_SCALE_FACTOR", "2", 1);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
