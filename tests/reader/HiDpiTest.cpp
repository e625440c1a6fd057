#include <gtest/gtest.h>

#include <chrono>

#include <QApplication>
#include <QImage>

#include "PdfMaker.h"
#include "TestSupport.h"
#include "reader/PdfCtrl.h"

using namespace std::chrono_literals;
using testsupport::TempDir;
using testsupport::WaitFor;

namespace {

// At a device pixel ratio of 2 pages are rendered with two image pixels per logical
// pixel and drawn one to one onto the screen: the edge of a black square goes from
// paper to ink within one device pixel, as on a page drawn at the screen's resolution.
TEST(HiDpi, PagesRenderAtTheScreensResolution) {
    TempDir dir;
    const std::string path = dir / "book.pdf";
    readertest::MakePdf(path, 3);
    CPdfCtrl ctrl;
    ctrl.resize(500, 400);
    ctrl.SetSinglePage(true);
    ctrl.show();
    ASSERT_EQ(ctrl.devicePixelRatioF(), 2.0);
    ctrl.OpenDocument(path);
    ASSERT_TRUE(WaitFor([&] { return !ctrl.IsLoading() && ctrl.IsPageRendered(1); }, 10s, true));
    ASSERT_TRUE(WaitFor([&] { return ctrl.PendingRenders() == 0; }, 10s, true));
    QApplication::processEvents();
    const QRect r = ctrl.PageRectInView(1);
    const QSize shown = ctrl.ShownImageSize(1);
    EXPECT_NEAR(shown.width(), 2 * r.width(), 1);
    EXPECT_NEAR(shown.height(), 2 * r.height(), 1);
    EXPECT_EQ(ctrl.Preview(2).height(), CPdfCtrl::kPreviewHeight)
        << "previews keep their size in device pixels";

    const QImage shot = ctrl.grab().toImage();
    ASSERT_EQ(shot.width(), 2 * ctrl.width());
    // Walk along a row through the middle of the square, in device pixels.
    const double s = 2.0 * r.width() / 420.0;
    const int y = static_cast<int>(2 * r.y() + (readertest::kSquareY + readertest::kSquareSide / 2) * s);
    const int x0 = static_cast<int>(2 * r.x() + (readertest::kSquareX - 10) * s);
    const int x1 = static_cast<int>(2 * r.x() + (readertest::kSquareX + 10) * s);
    int grey = 0;
    for (int x = x0; x <= x1; ++x) {
        const int g = qGray(shot.pixel(x, y));
        if (g > 40 && g < 215) ++grey;
    }
    EXPECT_LE(grey, 1) << "a soft edge means the page was scaled up";
}

}  // namespace
