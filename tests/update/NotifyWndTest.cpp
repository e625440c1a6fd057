// The notification popup under a real (virtual) display.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>

#include "update/NotifyArt.h"
#include "update/NotifyWnd.h"
#include "update/UpdateFlow.h"
#include "util/TextCodec.h"

namespace {

class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "notify_test";
        static char* argv[] = {name, nullptr};
        m_app = new QApplication(argc, argv);
    }
    void TearDown() override {
        delete m_app;
        m_app = nullptr;
    }

private:
    QApplication* m_app = nullptr;
};

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

struct Click {
    unsigned msg;
    std::string tag;
};

class RecordingOwner : public INoticeOwner {
public:
    void SendMsg(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) override {
        clicks.push_back({msg, reinterpret_cast<const char*>(wParam)});
        EXPECT_EQ(lParam, 0);
        if (onClick) onClick();
    }
    std::vector<Click> clicks;
    std::function<void()> onClick;
};

void Press(QWidget* w, int x, int y) {
    const QPointF local(x, y);
    QMouseEvent e(QEvent::MouseButtonPress, local, w->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
    QCoreApplication::processEvents();
}

// Client points inside each hit area of the 211 × 130 window.
constexpr int kNextX = 211 - 20, kNextY = 130 - 20;
constexpr int kBodyX = 100, kBodyY = 130 - 70;
constexpr int kCloseX = 211 - 15, kCloseY = 12;

// The id counter is process-wide: its first value is taken before any test runs, so the
// check below holds whatever order the tests run in.
int g_firstNoticeId = 0;

class FirstNoticeEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        CNotifyWnd wnd;
        RecordingOwner owner;
        g_firstNoticeId = wnd.ShowNotice(&owner, kMsgNoticeInfo, "版本更新通知", "first", nullptr);
    }
};

const auto* const kFirstNotice = ::testing::AddGlobalTestEnvironment(new FirstNoticeEnvironment);

// Ids come from one counter that starts at 1001 and counts up.
TEST(NotifyWndTest, IdsStartAt1001) {
    EXPECT_EQ(g_firstNoticeId, 1001);
    CNotifyWnd wnd;
    RecordingOwner owner;
    const int id = wnd.ShowNotice(&owner, kMsgNoticeInfo, "版本更新通知", "a", nullptr);
    EXPECT_GT(id, 1001);
    EXPECT_EQ(wnd.ShowNotice(&owner, kMsgNoticeInfo, "版本更新通知", "b", nullptr), id + 1);
}

// Three notices: next steps back, a body click sends the click message with the tag and
// removes the notice, next is unavailable at one notice, the last body click closes.
TEST(NotifyWndTest, ThreeNoticesNextBodyClose) {
    CNotifyWnd& wnd = TheNotifyWnd();
    wnd.LoadBackground(kBitmapNoticeBackground);
    RecordingOwner owner;
    const int id1 = wnd.ShowNotice(&owner, kMsgRunInstaller, "版本更新通知", "第一条", "tag1");
    const int id2 = wnd.ShowNotice(&owner, kMsgNoticeInfo, "版本更新通知", "第二条", "tag2");
    const int id3 = wnd.ShowNotice(&owner, kMsgNoticeInfo, "版本更新通知", "第三条", nullptr);
    EXPECT_EQ(id2, id1 + 1);
    QWidget* w = wnd.GetWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->size(), QSize(211, 130));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(w->pos(), QPoint(area.x() + area.width() - 211, area.y() + area.height() - 130));
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(w->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(wnd.GetCountLine(), "您有（3）个未读消息");
    // The next picture is drawn only while more than one notice is pending.
    const QColor nextColour("#3EB4E5");
    EXPECT_EQ(w->grab().toImage().pixelColor(185, 115), nextColour);
    EXPECT_EQ(wnd.GetCurrentMessageId(), 1033u);

    Press(w, kNextX, kNextY);
    EXPECT_EQ(wnd.GetNoticeCount(), 2);
    EXPECT_EQ(wnd.FindNotice(id3), nullptr);
    EXPECT_EQ(wnd.GetCountLine(), "您有（2）个未读消息");

    Press(w, kBodyX, kBodyY);
    ASSERT_EQ(owner.clicks.size(), 1u);
    EXPECT_EQ(owner.clicks[0].msg, 1033u);
    EXPECT_EQ(owner.clicks[0].tag, "tag2");
    EXPECT_EQ(wnd.GetNoticeCount(), 1);
    ASSERT_EQ(wnd.GetWindow(), w);
    EXPECT_NE(w->grab().toImage().pixelColor(185, 115), nextColour);

    Press(w, kNextX, kNextY);  // nothing at one notice
    EXPECT_EQ(wnd.GetNoticeCount(), 1);
    EXPECT_EQ(owner.clicks.size(), 1u);

    Press(w, kBodyX, kBodyY);
    ASSERT_EQ(owner.clicks.size(), 2u);
    EXPECT_EQ(owner.clicks[1].msg, 1030u);
    EXPECT_EQ(owner.clicks[1].tag, "tag1");
    EXPECT_EQ(wnd.GetNoticeCount(), 0);
    EXPECT_EQ(wnd.GetWindow(), nullptr);
}

TEST(NotifyWndTest, CloseBoxRemovesAllAndNextNoticeReopens) {
    CNotifyWnd& wnd = TheNotifyWnd();
    RecordingOwner owner;
    wnd.ShowNotice(&owner, kMsgNoticeInfo, "t", "a", nullptr);
    wnd.ShowNotice(&owner, kMsgNoticeInfo, "t", "b", nullptr);
    QWidget* w = wnd.GetWindow();
    ASSERT_NE(w, nullptr);
    // A notice raised while the window exists does not move it.
    w->move(40, 50);
    wnd.ShowNotice(&owner, kMsgNoticeInfo, "t", "c", nullptr);
    EXPECT_EQ(wnd.GetWindow()->pos(), QPoint(40, 50));
    Press(w, kCloseX, kCloseY);
    EXPECT_EQ(wnd.GetNoticeCount(), 0);
    EXPECT_EQ(wnd.GetWindow(), nullptr);
    EXPECT_TRUE(owner.clicks.empty());
    wnd.ShowNotice(&owner, kMsgNoticeInfo, "t", "d", nullptr);
    ASSERT_NE(wnd.GetWindow(), nullptr);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(wnd.GetWindow()->pos(), QPoint(area.x() + area.width() - 211, area.y() + area.height() - 130));
    Press(wnd.GetWindow(), kCloseX, kCloseY);
}

// The owner may raise a notice while it handles a click: the clicked one goes, the new one stays.
TEST(NotifyWndTest, ClickHandlerMayRaiseNotice) {
    CNotifyWnd& wnd = TheNotifyWnd();
    RecordingOwner owner;
    int raised = 0;
    owner.onClick = [&] { raised = wnd.ShowNotice(&owner, kMsgNoticeInfo, "t", "签名校验失败", nullptr); };
    const int clicked = wnd.ShowNotice(&owner, kMsgRunInstaller, "t", "请点击这里安装", nullptr);
    Press(wnd.GetWindow(), kBodyX, kBodyY);
    EXPECT_EQ(wnd.FindNotice(clicked), nullptr);
    ASSERT_NE(wnd.FindNotice(raised), nullptr);
    EXPECT_EQ(wnd.GetNoticeCount(), 1);
    ASSERT_NE(wnd.GetWindow(), nullptr);
    owner.onClick = nullptr;
    Press(wnd.GetWindow(), kCloseX, kCloseY);
}

// An owner that has gone is never called: a click on its notice does nothing, and the
// next owner to raise a notice gets the clicks again.
TEST(NotifyWndTest, OwnerThatWentIsNotCalled) {
    CNotifyWnd& wnd = TheNotifyWnd();
    int calls = 0;
    auto owner = std::make_unique<RecordingOwner>();
    owner->onClick = [&calls] { ++calls; };
    const int id = wnd.ShowNotice(owner.get(), kMsgRunInstaller, "t", "请点击这里安装", nullptr);
    owner.reset();
    EXPECT_EQ(wnd.GetOwner(), nullptr);
    Press(wnd.GetWindow(), kBodyX, kBodyY);
    EXPECT_EQ(calls, 0);
    EXPECT_NE(wnd.FindNotice(id), nullptr);

    RecordingOwner next;
    wnd.ShowNotice(&next, kMsgNoticeInfo, "t", "b", nullptr);
    Press(wnd.GetWindow(), kBodyX, kBodyY);
    ASSERT_EQ(next.clicks.size(), 1u);
    EXPECT_EQ(next.clicks[0].msg, 1033u);
    Press(wnd.GetWindow(), kCloseX, kCloseY);
}

// Each notice keeps its own owner: one raised without an owner (the shelf's move notice)
// leaves the installer notice under it clickable.
TEST(NotifyWndTest, EachNoticeKeepsItsOwner) {
    CNotifyWnd& wnd = TheNotifyWnd();
    RecordingOwner owner;
    const int install = wnd.ShowNotice(&owner, kMsgRunInstaller, "版本更新通知", "请点这里开始安装", nullptr);
    const int info = wnd.ShowNotice(nullptr, 0, "图书转移通知", "已将 1 本图书转移到“小说传记”。", nullptr);
    EXPECT_EQ(wnd.GetOwner(), nullptr);
    Press(wnd.GetWindow(), kBodyX, kBodyY);  // nobody to tell: the notice stays
    EXPECT_NE(wnd.FindNotice(info), nullptr);
    Press(wnd.GetWindow(), kNextX, kNextY);
    EXPECT_EQ(wnd.FindNotice(info), nullptr);
    EXPECT_EQ(wnd.GetOwner(), &owner);
    Press(wnd.GetWindow(), kBodyX, kBodyY);
    ASSERT_EQ(owner.clicks.size(), 1u);
    EXPECT_EQ(owner.clicks[0].msg, 1030u);
    EXPECT_EQ(wnd.FindNotice(install), nullptr);
    EXPECT_EQ(wnd.GetWindow(), nullptr);
}

TEST(NotifyWndTest, UpdateAndFind) {
    CNotifyWnd& wnd = TheNotifyWnd();
    RecordingOwner owner;
    const int id = wnd.ShowNotice(&owner, kMsgNoticeInfo, "版本更新通知", "正在下载...(1%)", nullptr);
    EXPECT_EQ(wnd.UpdateNotice(id, kMsgRunInstaller, "正在下载...(50%)"), 1);
    ASSERT_NE(wnd.FindNotice(id), nullptr);
    EXPECT_EQ(wnd.FindNotice(id)->body, "正在下载...(50%)");
    EXPECT_EQ(wnd.FindNotice(id)->clickMessage, 1030u);
    EXPECT_EQ(wnd.UpdateNotice(id + 1000, kMsgRunInstaller, "x"), 0);
    EXPECT_EQ(wnd.FindNotice(id + 1000), nullptr);
    wnd.GetWindow()->grab();  // paints: the notice on display sets the current message
    EXPECT_EQ(wnd.GetCurrentMessageId(), 1030u);
    Press(wnd.GetWindow(), kCloseX, kCloseY);
}

// A body over 120 bytes shows its first 116 bytes and "...", never half a character.
TEST(NotifyWndTest, LongBodyIsCut) {
    const std::string ascii(200, 'x');
    EXPECT_EQ(CNotifyWnd::CutBody(ascii), std::string(116, 'x') + "...");
    EXPECT_EQ(CNotifyWnd::CutBody(std::string(120, 'y')), std::string(120, 'y'));
    std::string chinese;
    for (int i = 0; i < 67; ++i) chinese += "书";  // 201 bytes
    const std::string cut = CNotifyWnd::CutBody(chinese);
    EXPECT_EQ(cut.size(), 114u + 3u);
    EXPECT_TRUE(IsValidUtf8(cut));
    EXPECT_EQ(cut.substr(114), "...");
}

TEST(NotifyWndTest, HitAreas) {
    using H = CNotifyWnd::Hit;
    struct Case {
        int x, y;
        H hit;
    } cases[] = {
        {211 - 8, 5, H::Close},
        {211 - 23, 20, H::Close},
        {211 - 24, 10, H::Drag},
        {211 - 7, 10, H::None},
        {211 - 15, 130 - 11, H::Next},
        {211 - 38, 130 - 33, H::Next},
        {211 - 39, 130 - 20, H::None},
        {211 - 190, 130 - 105, H::Body},
        {211 - 10, 130 - 50, H::Body},
        {211 - 191, 130 - 60, H::None},
        {0, 0, H::Drag},
        {0, 19, H::Drag},
        {0, 21, H::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CNotifyWnd::HitTest(c.x, c.y, 211, 130), c.hit) << c.x << "," << c.y;
}

}  // namespace
