// The torrent maker page driven by control id: the outcomes of a make, the trackers,
// piece size and private flag in the saved file, cancelling, closing during a make,
// the publisher following the login, and the file choosers with their proposals.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <QLineEdit>
#include <QTest>

#include "ReadOnlyFolder.h"
#include "ShareTestSupport.h"
#include "TestSupport.h"
#include "account/Login.h"
#include "bt/TorrentSummary.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "share/ShareTemplates.h"
#include "share/TorrentMake.h"
#include "ui/KXButtonImage.h"
#include "ui/KXComboBoxEx.h"
#include "ui/PopupMenu.h"
#include "util/FileSystem.h"

using namespace std::chrono_literals;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WaitFor;
using testsupport::WriteFile;

namespace {

namespace M = MakeTorrentIds;

constexpr const char* kSite = "http://127.0.0.1:9/announce";
constexpr const char* kMadeMessage = "   感谢您，种子制作成功！  ";

std::string FixedBytes(std::size_t n, unsigned mul, unsigned add, unsigned mod) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * mul + add) % mod);
    return s;
}

// A file that reads as `size` zero bytes without taking disk space: long enough to hash
// that a make can be watched and stopped.
void WriteSparseFile(const std::string& path, off_t size) {
    WriteFile(path, "");
    ASSERT_EQ(::truncate(path.c_str(), size), 0);
}

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TorrentSummary Summary(const std::string& path) {
    TorrentSummary s;
    std::string error;
    EXPECT_TRUE(ReadTorrentSummary(path, s, error)) << error;
    return s;
}

// Every field the user fills.
struct Fields {
    std::string source, pieceSize, trackers, save, remark;
    int networkType = 0;
    bool operator==(const Fields&) const = default;
};

class MakeTorrentPage : public ::testing::Test {
protected:
    void SetUp() override { TheIni().SetString(kConfigSection, "trackerUrl", kSite); }
    void TearDown() override { SetLoggedIn("", ""); }

    CMakeTorrentDlg* Page() { return host.page; }
    std::string Text(int id) { return Page()->GetDlgItemString(id); }
    void Set(int id, const std::string& text) { Page()->SetDlgItemString(id, text); }
    CKXComboBoxEx* NetworkType() { return Page()->Item<CKXComboBoxEx>(M::kNetworkType); }
    QWidget* Control(int id) { return Page()->GetDlgItem(id); }

    // Clicks "确定" and waits until the make has ended (a refused make ends at once).
    void ClickMake() {
        const std::size_t before = answers.messages.size();
        int finished = 0;
        auto c = QObject::connect(Page(), &CMakeTorrentDlg::makeFinished, [&](int) { ++finished; });
        Page()->Item<CKXButtonImage>(M::kMake)->click();
        WaitFor([&] { return !Page()->IsMaking() && (finished > 0 || answers.messages.size() > before); },
                120s, true);
        QObject::disconnect(c);
    }
    std::string LastMessage() { return answers.messages.empty() ? std::string() : answers.messages.back(); }

    void Fill(const Fields& f) {
        Set(M::kSource, f.source);
        Set(M::kPieceSize, f.pieceSize);
        Set(M::kTrackers, f.trackers);
        Set(M::kSavePath, f.save);
        Set(M::kRemark, f.remark);
        NetworkType()->setCurrentIndex(f.networkType);
    }
    Fields Read() {
        return {Text(M::kSource),   Text(M::kPieceSize), Text(M::kTrackers),
                Text(M::kSavePath), Text(M::kRemark),    NetworkType()->currentIndex()};
    }

    TempDir dir;
    sharetest::ModalAnswerer answers;
    sharetest::PageHost host;
};

// The controls, their texts and the network types as the page shows them at start.
TEST_F(MakeTorrentPage, ShowsItsControls) {
    const struct {
        int id;
        const char* text;
    } labels[] = {{M::kLabelSource, "源文件："},
                  {M::kLabelPieceSize, "分块大小："},
                  {M::kLabelPieceUnit, "K"},
                  {M::kLabelNetworkType, "网络类型："},
                  {M::kLabelTrackers, "Tracker 服务器及DHT网络结节列表：（可以为空）"},
                  {M::kTrackersHint, "每行一个服务器, 具体有相同性质的等效服务器,请使用| 间隔"},
                  {M::kLabelSavePath, "torrent 种子文件保存在："},
                  {M::kLabelPublisher, "发布者："},
                  {M::kLabelRemark, "备注："},
                  {M::kLabelBasic, "基本设置"},
                  {M::kLabelMake, "生成"},
                  {M::kLabelPublisherGroup, "发布者"},
                  {M::kPieceSize, "256"}};
    for (const auto& l : labels) EXPECT_EQ(Text(l.id), l.text) << l.id;
    ASSERT_EQ(NetworkType()->count(), 3);
    EXPECT_EQ(NetworkType()->itemText(0).toStdString(), "加入公共DHT网络(推荐)");
    EXPECT_EQ(NetworkType()->itemText(1).toStdString(), "不使用公共DHT网络节点");
    EXPECT_EQ(NetworkType()->itemText(2).toStdString(), "仅使用Tracker，禁止加入DHT网络和用户来源交换");
    EXPECT_EQ(NetworkType()->currentIndex(), 0);
    EXPECT_TRUE(Control(M::kMake)->isEnabled());
    EXPECT_FALSE(Control(M::kCancel)->isEnabled());  // nothing to cancel yet
    // Laid out for the 560 pixels the panel gives it; narrower or wider, the fields
    // stretch and the buttons keep their place at the right edge.
    Page()->resize(560, Page()->height());
    const int margin = 560 - Control(M::kCancel)->geometry().right();
    for (int width : {420, 612}) {
        Page()->resize(width, Page()->height());
        for (QObject* o : Page()->children())
            if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow()) {
                EXPECT_LT(w->geometry().right(), width) << w->objectName().toStdString() << " " << width;
            }
        EXPECT_EQ(width - Control(M::kCancel)->geometry().right(), margin) << width;
        EXPECT_EQ(Control(M::kBrowseSource)->geometry().left() - Control(M::kSource)->geometry().right(),
                  Control(M::kBrowseSave)->geometry().left() - Control(M::kSavePath)->geometry().right());
    }
}

// Each refused or failed make shows its message and keeps every field; a successful
// one resets all but the publisher. A failed save keeps the file that stood there.
TEST_F(MakeTorrentPage, OutcomesOfAMake) {
    SetLoggedIn("张三", "pw");
    WriteFile(dir / "book.pdf", FixedBytes(300000, 7, 1, 251));
    // A torrent in a folder that cannot be written: saving over it fails.
    const std::string oldFile = dir / "locked/old.torrent";
    ASSERT_EQ(CreateDirectoryChain(dir / "locked"), qv::Result::Ok);
    WriteFile(oldFile, "older torrent");
    ReadOnlyFolder locked(dir / "locked");
    ASSERT_TRUE(locked.ok);
    const struct {
        const char* what;
        std::string source, save, pieceSize, message;
    } cases[] = {
        {"empty source", " \t\r\n", dir / "a.torrent", "256", "请选择源文件或者一个目录"},
        {"empty save path", dir / "book.pdf", "  \n", "256", "请选择种子的保存路径"},
        {"bad piece size", dir / "book.pdf", dir / "a.torrent", "100", "分块大小必须是16到16384之间的2的幂"},
        {"unreadable source", dir / "missing.pdf", dir / "a.torrent", "256", "制作种子失败，请检查后重试!"},
        {"unwritable save path", dir / "book.pdf", oldFile, "256", "保存种子文件失败"},
        {"missing folder", dir / "book.pdf", dir / "no/such/x.torrent", "256", "保存种子文件失败"},
    };
    for (const auto& c : cases) {
        const Fields f{c.source, c.pieceSize, "a|b", c.save, "备注", 2};
        Fill(f);
        ClickMake();
        EXPECT_EQ(LastMessage(), c.message) << c.what;
        EXPECT_EQ(Read(), f) << c.what;
        EXPECT_EQ(Text(M::kPublisher), "张三");
        EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"book.pdf", "locked"})) << c.what;
        EXPECT_EQ(FolderEntries(dir / "locked"), std::vector<std::string>{"old.torrent"}) << c.what;
    }
    EXPECT_EQ(ReadFile(oldFile), "older torrent");

    Fill({"  " + dir / "book.pdf" + "\n", "64", "a|b", " " + dir / "book.torrent ", "备注", 2});
    ClickMake();
    EXPECT_EQ(LastMessage(), kMadeMessage);
    EXPECT_EQ(Read(), (Fields{"", "256", "", "", "", 0}));
    EXPECT_EQ(Text(M::kPublisher), "张三");
    EXPECT_TRUE(FileExists(dir / "book.torrent"));
    // Every box carries the program's name.
    for (const auto& caption : answers.captions) EXPECT_EQ(caption, "test_share_page");
}

// What the page sends lands in the file: the tracker tiers of the user's text after the
// site tracker, publisher and remark, the piece size, and the private flag for the third
// network type only. The defaults give the same torrent as ever.
TEST_F(MakeTorrentPage, SavedFileCarriesTheFields) {
    SetLoggedIn("李四", "pw");
    WriteFile(dir / "fixed.bin", FixedBytes(600000, 31, 7, 256));
    const struct {
        const char* pieceSize;
        int networkType;
        int expectedPieceSize;
        bool expectedPrivate;
    } cases[] = {{"256", 0, 262144, false}, {"64", 1, 65536, false}, {"16", 2, 16384, true}};
    for (const auto& c : cases) {
        Fill({dir / "fixed.bin", c.pieceSize, "a|b\n\n  c  ", dir / "out.torrent", "第一版", c.networkType});
        ClickMake();
        ASSERT_EQ(LastMessage(), kMadeMessage);
        const TorrentSummary s = Summary(dir / "out.torrent");
        EXPECT_EQ(s.trackerTiers, (std::vector<std::vector<std::string>>{{kSite}, {"a", "b"}, {"c"}}));
        EXPECT_EQ(s.publisher, "李四");
        EXPECT_EQ(s.comment, "第一版");
        EXPECT_EQ(s.pieceSize, c.expectedPieceSize);
        EXPECT_EQ(s.isPrivate, c.expectedPrivate) << c.networkType;
        // Hash of the same bytes and defaults by an independent bencode + SHA-1 script.
        if (c.expectedPieceSize == 262144) {
            EXPECT_EQ(s.infoHash, "4b7a3d08731f94cd939b90039b7781a2006ddac2");
        }
    }
    // An empty tracker list leaves the site tracker alone.
    Fill({dir / "fixed.bin", "256", "", dir / "out.torrent", "", 0});
    ClickMake();
    EXPECT_EQ(Summary(dir / "out.torrent").trackerTiers, (std::vector<std::vector<std::string>>{{kSite}}));
}

// While the pieces are hashed the window lives on: the status shows the pieces done,
// "确定" and the fields are locked, "取消" stops the make. Nothing is written; the
// fields stay.
TEST_F(MakeTorrentPage, CancelStopsAMakeAndWritesNothing) {
    WriteSparseFile(dir / "big.bin", 16LL << 30);
    const Fields f{dir / "big.bin", "256", "x", dir / "big.torrent", "r", 1};
    Fill(f);
    int finished = 0, result = -1;
    QObject::connect(Page(), &CMakeTorrentDlg::makeFinished, [&](int r) {
        ++finished;
        result = r;
    });
    Page()->Item<CKXButtonImage>(M::kMake)->click();
    ASSERT_TRUE(Page()->IsMaking());
    ASSERT_TRUE(WaitFor([&] { return Page()->StatusText().contains(QStringLiteral("已完成")); }, 60s, true))
        << Page()->StatusText().toStdString();
    EXPECT_TRUE(Page()->StatusText().contains(QStringLiteral("/65536 块")))
        << Page()->StatusText().toStdString();
    for (int id : {M::kMake, M::kSource, M::kBrowseSource, M::kPieceSize, M::kNetworkType, M::kTrackers,
                   M::kSavePath, M::kBrowseSave, M::kRemark})
        EXPECT_FALSE(Control(id)->isEnabled()) << id;
    EXPECT_TRUE(Control(M::kCancel)->isEnabled());

    Page()->Item<CKXButtonImage>(M::kCancel)->click();
    ASSERT_TRUE(WaitFor([&] { return finished == 1; }, 60s, true));
    EXPECT_EQ(result, static_cast<int>(TorrentMakeResult::Cancelled));
    EXPECT_TRUE(answers.messages.empty());
    EXPECT_EQ(Page()->StatusText().toStdString(), "已取消生成种子");
    EXPECT_EQ(Read(), f);
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"big.bin"});
    EXPECT_TRUE(Control(M::kMake)->isEnabled());
    EXPECT_FALSE(Control(M::kCancel)->isEnabled());
}

// Closing the window during a make (the program ending) stops it; nothing is written.
TEST_F(MakeTorrentPage, ClosingDuringAMakeWritesNothing) {
    WriteSparseFile(dir / "big.bin", 16LL << 30);
    auto other = std::make_unique<sharetest::PageHost>();
    other->page->SetDlgItemString(M::kSource, dir / "big.bin");
    other->page->SetDlgItemString(M::kSavePath, dir / "big.torrent");
    other->page->Item<CKXButtonImage>(M::kMake)->click();
    ASSERT_TRUE(WaitFor([&] { return !other->page->StatusText().isEmpty(); }, 10s, true));
    ASSERT_TRUE(other->page->IsMaking());
    other.reset();
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"big.bin"});
}

// The page exists before any login finishes: the publisher field follows each login.
TEST_F(MakeTorrentPage, PublisherFollowsTheLogin) {
    EXPECT_EQ(Text(M::kPublisher), "");
    auto* publisher = qobject_cast<QLineEdit*>(Control(M::kPublisher));
    ASSERT_NE(publisher, nullptr);
    EXPECT_TRUE(publisher->isReadOnly());
    SetLoggedIn("读者甲", "pw");
    EXPECT_EQ(Text(M::kPublisher), "读者甲");
    sharetest::PageHost later;  // a page made after the login shows the name at once
    EXPECT_EQ(later.page->GetDlgItemString(M::kPublisher), "读者甲");
}

// "浏览" of the source offers a file or a folder; each proposes a save path. The save
// chooser takes a new name and adds ".torrent". A cancelled chooser changes nothing.
TEST_F(MakeTorrentPage, ChoosersFillTheFields) {
    std::unique_ptr<CNewMenu> menu(BuildPopupMenu(CMakeTorrentDlg::kBrowseMenu, nullptr, nullptr));
    ASSERT_NE(menu, nullptr);
    std::vector<std::pair<std::string, int>> entries;
    for (QAction* a : menu->actions())
        if (a->isEnabled()) entries.emplace_back(a->text().toStdString(), a->data().toInt());
    EXPECT_EQ(entries, (std::vector<std::pair<std::string, int>>{
                           {" 选择文件...", CMakeTorrentDlg::kCmdSourceFile},
                           {" 选择文件夹...", CMakeTorrentDlg::kCmdSourceFolder}}));

    CreateDirectoryChain(dir / "书籍");
    WriteFile(dir / "书籍/a.pdf", "pdf");
    // The browse button's menu, answered with its folder entry.
    QTimer::singleShot(0, [] {
        WaitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }, 10s, true);
        if (auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* a : m->actions())
                if (a->data().toInt() == CMakeTorrentDlg::kCmdSourceFolder) m->setActiveAction(a);
            QTest::keyClick(m, Qt::Key_Return);
        }
    });
    answers.choices = {dir / "书籍"};
    Page()->Item<CKXButtonImage>(M::kBrowseSource)->click();
    EXPECT_EQ(Text(M::kSource), dir / "书籍");
    EXPECT_EQ(Text(M::kSavePath), dir / "书籍.torrent");
    ASSERT_EQ(answers.chooserModes.size(), 1u);
    EXPECT_EQ(answers.chooserModes[0], QFileDialog::Directory);

    answers.choices = {dir / "书籍/a.pdf"};
    Page()->SendCommand(CMakeTorrentDlg::kCmdSourceFile);
    EXPECT_EQ(Text(M::kSource), dir / "书籍/a.pdf");
    EXPECT_EQ(Text(M::kSavePath), dir / "书籍/a.pdf.torrent");
    ASSERT_EQ(answers.chooserModes.size(), 2u);
    EXPECT_EQ(answers.chooserModes[1], QFileDialog::ExistingFile);
    EXPECT_EQ(answers.chooserFilters[1].toStdString(), "All File(*)");

    answers.choices = {dir / "新种子"};
    Page()->Item<CKXButtonImage>(M::kBrowseSave)->click();
    EXPECT_EQ(Text(M::kSavePath), dir / "新种子.torrent");
    EXPECT_EQ(answers.chooserFilters[2].toStdString(), "BitTorrent File(*.torrent)");

    answers.choices = {""};  // cancelled
    Page()->SendCommand(CMakeTorrentDlg::kCmdSourceFile);
    Page()->Item<CKXButtonImage>(M::kBrowseSave)->click();
    EXPECT_EQ(Text(M::kSource), dir / "书籍/a.pdf");
    EXPECT_EQ(Text(M::kSavePath), dir / "新种子.torrent");
}

TEST(MakeTorrentRules, SavePathProposalAndPieceSize) {
    const std::pair<std::string, std::string> proposals[] = {
        {"/", "/Torrent.torrent"},
        {"/ab", "/abTorrent.torrent"},
        {"/书籍", "/书籍Torrent.torrent"},  // characters, not bytes
        {"/abc", "/abc.torrent"},
        {"/home/a/book.pdf", "/home/a/book.pdf.torrent"}};
    for (const auto& [source, proposal] : proposals) EXPECT_EQ(ProposeTorrentPath(source), proposal);

    const std::pair<const char*, int> sizes[] = {{"16", 16384},       {"256", 262144}, {" 1024 ", 1048576},
                                                 {"16384", 16 << 20}, {"8", 0},        {"32768", 0},
                                                 {"100", 0},          {"", 0},         {"256k", 0},
                                                 {"-16", 0},          {"0", 0},        {"99999999999", 0}};
    for (const auto& [text, bytes] : sizes) {
        int parsed = 0;
        EXPECT_EQ(ParsePieceSizeK(text, parsed), bytes != 0) << text;
        if (bytes) {
            EXPECT_EQ(parsed, bytes) << text;
        }
    }
}

}  // namespace
