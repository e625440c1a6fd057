// Outlines of crafted books in the reader's contents panel: what a real book never has is
// capped by the helper, and what the helper cannot get through ends the helper, never
// the reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include <QApplication>
#include <QLabel>
#include <QTextDocument>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "PdfMaker.h"
#include "TestSupport.h"
#include "pdfhelper/PdfWork.h"
#include "reader/PdfCtrl.h"
#include "reader/SidePanel.h"

using namespace std::chrono_literals;
using readertest::CraftedOutline;
using testsupport::TempDir;
using testsupport::WaitFor;

namespace {

class OutlineTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(900, 500);
        view = new CPdfCtrl(&window);
        view->setGeometry(220, 0, 600, 450);
        panel = new CReaderSidePanel(view, &window);
        panel->setGeometry(0, 0, 210, 450);
        window.show();
    }
    // Opens the book and shows its contents, as the reader does.
    void OpenAndShowContents(const std::string& path) {
        ASSERT_EQ(view->OpenDocument(path), 0);
        ASSERT_TRUE(WaitFor([&] { return !view->IsLoading(); }, 10s, true));
        ASSERT_GT(view->GetPageCount(), 0);
        view->SetSinglePage(true);
        panel->Reset();  // asks for the outline: the panel is shown
    }
    int TreeItems() const {
        int n = 0;
        for (QTreeWidgetItemIterator it(panel->Contents()); *it; ++it) ++n;
        return n;
    }
    // The pages go on rendering: turn to `page` and wait for it.
    bool Renders(int page) {
        view->GoToPage(page);
        return WaitFor([&] { return view->IsPageRendered(page); }, 20s, true);
    }

    TempDir dir;
    QWidget window;
    CPdfCtrl* view = nullptr;
    CReaderSidePanel* panel = nullptr;
};

// Within the caps the outline is shown capped; past what the helper can read (an endless
// row, a tree without bottom, millions of entries) the helper ends, the contents say they
// could not be read, and the reader neither reads them itself (it would never return, or
// crash with them) nor stops rendering pages, and the next book has a helper again. The
// endless ones share a long title, so that the helper reaches its memory limit within
// seconds instead of its time limit.
TEST_F(OutlineTest, CraftedOutlinesAreCappedOrLeftUnread) {
    const struct Case {
        const char* what;
        CraftedOutline shape;
        int count;
        int sharedTitleChars;
        std::size_t entries;
        int deepest;  // level of the deepest entry shown
        bool unread;
    } cases[] = {
        {"none", CraftedOutline::kFlat, 0, 0, 0, -1, false},
        {"one past the count", CraftedOutline::kFlat, 10001, 0, 10000, 0, false},
        {"past the depth", CraftedOutline::kDeep, 40, 0, 32, 31, false},
        {"a quarter of a million shared", CraftedOutline::kShared, 17, 0, 10000, 16, false},
        {"millions shared", CraftedOutline::kShared, 22, 100000, 0, -1, true},
        {"a row without end", CraftedOutline::kSiblingLoop, 0, 100000, 0, -1, true},
        {"a tree without bottom", CraftedOutline::kChildLoop, 0, 0, 0, -1, true},
    };
    static_assert(pdfwork::kMaxOutlineEntries == 10000 && pdfwork::kMaxOutlineDepth == 32);
    int book = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir / ("crafted" + std::to_string(++book) + ".pdf");
        readertest::MakeCraftedOutlineBook(path, c.shape, c.count, c.sharedTitleChars);
        OpenAndShowContents(path);
        ASSERT_TRUE(Renders(3)) << "while the helper reads the outline";
        ASSERT_TRUE(WaitFor([&] { return view->OutlineKnown(); }, 120s, true));
        EXPECT_EQ(view->OutlineUnread(), c.unread);
        const auto& outline = view->Outline();
        EXPECT_EQ(outline.size(), c.entries);
        int deepest = -1;
        for (const auto& e : outline) deepest = std::max(deepest, e.level);
        EXPECT_EQ(deepest, c.deepest);
        EXPECT_EQ(TreeItems(), static_cast<int>(c.entries));
        EXPECT_EQ(panel->NoContentsLabel()->isVisible(), c.entries == 0);
        if (c.entries == 0)
            EXPECT_EQ(panel->NoContentsLabel()->text().toStdString(),
                      c.unread ? "本书的目录无法读取" : "本书没有目录");
        if (c.shape == CraftedOutline::kFlat && c.count > 0) {
            // 3000 bytes of one three-byte character: cut to the 170 characters within 512.
            std::string cut;
            for (int i = 0; i < 170; ++i) cut += readertest::kLongTitleCharacter;
            EXPECT_EQ(outline.front().title.toStdString(), cut);
            EXPECT_EQ(outline.back().title.toStdString(), "条目10000");
        }
        if (c.unread) EXPECT_FALSE(view->HelperReady());
        EXPECT_TRUE(Renders(4)) << "after the outline";
    }
}

// A title that looks like markup is shown, and its tooltip too, as it stands.
TEST_F(OutlineTest, TitlesShowAsTheyStand) {
    const std::string title = "<b>x</b><img src=\"file:///etc/hostname\"> & 第一章";
    const std::string path = dir / "markup.pdf";
    readertest::MakeHandWrittenPdf(path, 3, {{title, 2, {}}});
    OpenAndShowContents(path);
    ASSERT_TRUE(WaitFor([&] { return panel->Contents()->topLevelItemCount() == 1; }, 20s, true));
    const QTreeWidgetItem* item = panel->Contents()->topLevelItem(0);
    EXPECT_EQ(item->text(0).toStdString(), title);
    // What the tooltip shows: Qt reads one that looks like markup as rich text.
    const QString tip = item->toolTip(0);
    QTextDocument shown;
    if (Qt::mightBeRichText(tip))
        shown.setHtml(tip);
    else
        shown.setPlainText(tip);
    EXPECT_EQ(shown.toPlainText().toStdString(), title);
}

}  // namespace
