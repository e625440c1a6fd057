// The progress list's painting and the skinned progress bar.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <QToolTip>

#include "ui/KXHeaderCtrl.h"
#include "ui/ProgressListCtrl.h"
#include "ui/SkinProgressCtrl.h"

namespace {
QPixmap Solid(QColor c, int w = 20, int h = 12) {
    QPixmap pm(w, h);
    pm.fill(c);
    return pm;
}
QColor At(const QImage& img, int x, int y) { return img.pixelColor(x, y); }
// What a tooltip shows: Qt reads one that looks like markup as rich text.
QString ShownTip(const QString& tip) {
    if (!Qt::mightBeRichText(tip)) return tip;
    QTextDocument doc;
    doc.setHtml(tip);
    return doc.toPlainText();
}
const QColor kBack(200, 0, 0), kBar(0, 0, 200);
}  // namespace

TEST(SkinProgressCtrl, PositionRoundsDownToTheStep) {
    CSkinProgressCtrl bar;
    bar.resize(200, 10);
    bar.SetRange(0, 100);
    bar.SetStep(5);
    bar.SetPos(37);
    EXPECT_EQ(bar.DrawnPercent(), 35);
    EXPECT_EQ(bar.BarRect(), QRect(0, 0, 70, 10));
    bar.SetStep(0);
    EXPECT_EQ(bar.DrawnPercent(), 37);
    bar.SetRange(50, 150);
    bar.SetPos(50);
    EXPECT_TRUE(bar.BarRect().isEmpty());
    // Auto size: (range / step) back widths by the back height.
    bar.backImage.SetImage(Solid(kBack, 4, 9), QMargins());
    bar.SetRange(0, 100);
    bar.SetStep(10);
    EXPECT_EQ(bar.WantedSize(), QSize(40, 9));
}

TEST(ProgressListCtrl, EmptyListPaintsFillerRowsFrom21) {
    CProgressListCtrl list;
    list.resize(300, 120);
    list.InsertColumn(0, "a", qv::TextFormat::Left, 100);
    list.InsertColumn(1, "b", qv::TextFormat::Left, 100);
    const QImage img = list.grab().toImage();
    // Rows 21 pixels high from y 21: even colour, then odd; grid lines white.
    EXPECT_EQ(At(img, 50, 30), list.evenRowColor);
    EXPECT_EQ(At(img, 50, 52), list.oddRowColor);
    EXPECT_EQ(At(img, 50, 41), Qt::white);           // bottom line of the first row's cell
    EXPECT_EQ(At(img, 99, 30), Qt::white);           // right edge of column 0
    EXPECT_EQ(At(img, 250, 30), list.evenRowColor);  // full width
}

TEST(ProgressListCtrl, ProgressCellAt100FillsItsInnerRectangle) {
    CProgressListCtrl list;
    list.resize(400, 100);
    list.InsertColumn(0, "name", qv::TextFormat::Left, 100);
    list.InsertColumn(1, "progress", qv::TextFormat::Left, 200);
    list.progressBack.SetImage(Solid(kBack), QMargins(2, 2, 2, 2));
    list.progressBar.SetImage(Solid(kBar), QMargins(1, 1, 1, 1));
    list.AddProgressColumn(1);
    list.InsertItem(0, "book");
    list.InsertItem(1, "other");
    EXPECT_EQ(list.SetProgress(0, 100, 1, true), 0);
    EXPECT_EQ(list.SetProgress(1, 0, 1, false), 0);
    EXPECT_EQ(list.SetProgress(0, 5, 0, false), -1);  // not a progress column
    const QRect cell = list.GetSubItemRect(0, 1);
    const QImage img = list.grab().toImage();
    const int y = cell.top() + 5;
    // Inner rectangle: each side in by the back border (2) plus 2.
    const int innerLeft = cell.left() + 4, innerRight = cell.left() + cell.width() - 4;  // exclusive
    EXPECT_EQ(At(img, innerLeft - 1, y), kBack);
    EXPECT_EQ(At(img, innerLeft, y), kBar);
    EXPECT_EQ(At(img, cell.left() + cell.width() - 39, y), kBar);
    EXPECT_EQ(At(img, innerRight - 1, y), kBar);
    EXPECT_EQ(At(img, innerRight, y), kBack);
    EXPECT_EQ(At(img, innerLeft, cell.top() + 4), kBar);
    EXPECT_EQ(At(img, innerLeft, cell.top() + 3), kBack);
    // Value 0: only the back image.
    const QRect cell1 = list.GetSubItemRect(1, 1);
    EXPECT_EQ(At(img, innerLeft + 10, cell1.top() + 5), kBack);
    EXPECT_EQ(list.GetProgress(0, 1), 100);
}

TEST(ProgressListCtrl, ColumnFormatsAndProgressText) {
    CProgressListCtrl list;
    list.SetColumnTextFormat(150, qv::TextFormat::Center);
    list.SetColumnTextFormat(-1, qv::TextFormat::Center);
    for (int c = 0; c < 100; ++c) EXPECT_EQ(list.GetColumnTextFormat(c), 0);
    list.SetColumnTextFormat(3, qv::TextFormat::Right);
    EXPECT_EQ(list.GetColumnTextFormat(3), qv::TextFormat::Right);
    EXPECT_EQ(list.GetColumnTextFormat(150), 0);
    const std::pair<const char*, int> texts[] = {{"", 0},    {"0", 0},    {"37", 37},
                                                 {"abc", 0}, {"12%", 12}, {"100", 100}};
    for (auto [t, v] : texts) EXPECT_EQ(ParseProgressText(t), v) << t;
    // A second descriptor for the same column replaces the first.
    list.AddProgressColumn(2).showText = 0;
    EXPECT_EQ(list.AddProgressColumn(2).showText, 1);
}

TEST(ProgressListCtrl, ImageColumnDrawsTheCellImageCentred) {
    CProgressListCtrl list;
    list.resize(300, 80);
    list.InsertColumn(0, "s", qv::TextFormat::Left, 40);
    list.InsertColumn(1, "name", qv::TextFormat::Left, 100);
    QPixmap strip(32, 16);
    strip.fill(Qt::green);
    QPainter(&strip).fillRect(16, 0, 16, 16, Qt::magenta);
    list.SetImageList(strip, 16);
    list.InsertItem(0, "ignored");
    list.SetItemImage(0, 0, 1);
    const QRect row = list.GetItemRect(0);
    const QImage img = list.grab().toImage();
    EXPECT_EQ(At(img, 12, row.top() + row.height() / 2), QColor(Qt::magenta));
    EXPECT_EQ(At(img, 11, row.top() + row.height() / 2), list.evenRowColor);
}

// A header click orders the rows by the column's sort code: sizes by their value, numbers
// by the number, text by the text; a second click reverses; a column without a code stays.
TEST(ProgressListCtrl, HeaderClickSortsByTheColumnsCode) {
    CProgressListCtrl list;
    list.InsertColumn(0, "name");
    list.InsertColumn(1, "size");
    list.InsertColumn(2, "count");
    list.InsertColumn(3, "plain");
    list.SetColumnSortCode(0, 1);
    list.SetColumnSortCode(1, 513);
    list.SetColumnSortCode(2, 16);
    const char* rows[][4] = {
        {"b", "9.77 KB", "10", "x"}, {"a", "1.2 MB", "9", "y"}, {"c", "5000 B", "100", "z"}};
    for (int i = 0; i < 3; ++i) {
        list.InsertItem(i, rows[i][0]);
        for (int c = 1; c < 4; ++c) list.SetItemText(i, c, rows[i][c]);
        list.SetItemData(i, static_cast<std::uintptr_t>(i + 1));
    }
    auto column = [&](int c) {
        std::vector<std::string> out;
        for (int i = 0; i < 3; ++i) out.push_back(list.GetItemText(i, c));
        return out;
    };
    emit list.GetHeaderCtrl()->columnClicked(1);
    EXPECT_EQ(column(1), (std::vector<std::string>{"5000 B", "9.77 KB", "1.2 MB"}));
    emit list.GetHeaderCtrl()->columnClicked(1);
    EXPECT_EQ(column(1), (std::vector<std::string>{"1.2 MB", "9.77 KB", "5000 B"}));
    emit list.GetHeaderCtrl()->columnClicked(2);
    EXPECT_EQ(column(2), (std::vector<std::string>{"9", "10", "100"}));
    emit list.GetHeaderCtrl()->columnClicked(0);
    EXPECT_EQ(column(0), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(list.GetItemData(0), 2u) << "rows keep their data";
    emit list.GetHeaderCtrl()->columnClicked(3);
    EXPECT_EQ(column(0), (std::vector<std::string>{"a", "b", "c"}));
}

// Hovering a cell that cuts its text short shows the whole text; a cell whose text
// fits, the picture column and the progress column show nothing.
TEST(ProgressListCtrl, TooltipShowsTheWholeTextOfACutCell) {
    CProgressListCtrl list;
    list.InsertColumn(0, "pic", qv::TextFormat::Left, 30);
    list.InsertColumn(1, "short", qv::TextFormat::Right, 80);
    list.InsertColumn(2, "long", qv::TextFormat::Right, 80);
    list.InsertColumn(3, "bar", qv::TextFormat::Right, 80);
    list.imageColumn = 0;
    list.AddProgressColumn(3);
    list.resize(400, 120);
    list.show();
    const std::string longText = "当前在线 12 用户，其中3个种子； 已经连接上 2 用户, 1 种子";
    list.InsertItem(0, std::string(40, 'x'));
    list.SetItemText(0, 1, "1/2");
    list.SetItemText(0, 2, longText);
    list.SetProgress(0, 40, 3, false);
    // Whether hovering the cell shows a tip (the list takes the event only then).
    auto shows = [&](int column) {
        const QRect cell = list.GetSubItemRect(0, column);
        const QPoint at(list.GetHeaderCtrl()->ColumnLeft(column) + 5, cell.center().y());
        QHelpEvent help(QEvent::ToolTip, at, list.mapToGlobal(at));
        QApplication::sendEvent(&list, &help);
        return help.isAccepted();
    };
    EXPECT_FALSE(shows(1));
    EXPECT_FALSE(shows(0)) << "the picture column has no text to show";
    EXPECT_FALSE(shows(3));
    ASSERT_TRUE(shows(2));
    EXPECT_EQ(ShownTip(QToolTip::text()), QString::fromStdString(longText));
    // A name from a torrent that looks like markup is shown as it stands.
    const std::string markup = "<b>x</b><img src=\"file:///etc/hostname\"> & 书名很长很长很长";
    list.SetItemText(0, 2, markup);
    ASSERT_TRUE(shows(2));
    EXPECT_EQ(ShownTip(QToolTip::text()), QString::fromStdString(markup));
    QToolTip::hideText();
}
