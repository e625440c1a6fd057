/*
 * Builds the dialog tables of the share panel (108) and of its torrent maker page (109) and
 * registers them with the template registry; a guard makes this happen once. The panel table holds
 * only its two mode buttons, the help button and the welcome line. The maker table holds every
 * frame, label, field and button of the form. Both tables take their control ids from the id
 * namespaces in the header, so the page code and these tables agree.
 */
#include "share/ShareTemplates.h"

#include "ui/DialogTemplate.h"

namespace {

namespace M = MakeTorrentIds;
namespace R = ShareResIds;

// One-letter control kinds keep each table row on one line.
constexpr auto B = CtrlKind::Button;
constexpr auto C = CtrlKind::Combo;
constexpr auto E = CtrlKind::Edit;
constexpr auto G = CtrlKind::Group;
constexpr auto L = CtrlKind::Label;
constexpr auto X = CtrlKind::Custom;

// At 1.5 pixels per unit, the panel's 636 × 345 units become 954 × 518 pixels, and the help button
// at x 592 with width 40 ends at 948. In the maker table the frames start at 4 units and are 364
// wide, so they span pixels 6 to 552. The piece size field starts at 256, which is the default
// size in K.
void RegisterOnce() {
    // The share panel: the two mode buttons in the left column, help at the right end of
    // the title strip, the welcome line on the status strip. The splitters, the maker
    // page and the two web views are made by the panel.
    RegisterDialogTemplate({IDD_SHARERES,
                            636,
                            345,
                            "",
                            {
                                {R::kPublish, B, 3, 4, 50, 14, "发布资源", kStyleNone},
                                {R::kShare, B, 3, 22, 50, 14, "上传共享", kStyleNone},
                                {R::kHelp, B, 592, 2, 40, 14, "帮助", kStyleNone},
                                {R::kWelcome, L, 62, 332, 150, 10, "欢迎与广大读者朋友共分享!", kStyleNone},
                            }});
    // The torrent maker page. Laid out to fit the 560 pixels the panel gives it.
    RegisterDialogTemplate(
        {IDD_MAKETORRENT,
         408,
         346,
         "",
         {
             {M::kFrameBasic, G, 4, 12, 364, 72, "", kStyleNone},
             {M::kLabelBasic, L, 8, 6, 48, 10, "基本设置", kStyleCenter},
             {M::kLabelSource, L, 14, 22, 52, 10, "源文件：", kStyleNone},
             {M::kSource, E, 68, 20, 234, 13, "", kStyleNone},
             {M::kBrowseSource, B, 308, 19, 50, 14, "浏览", kStyleNone},
             {M::kLabelPieceSize, L, 14, 42, 52, 10, "分块大小：", kStyleNone},
             {M::kPieceSize, E, 68, 40, 50, 13, "256", kStyleNumber},
             {M::kLabelPieceUnit, L, 121, 42, 10, 10, "K", kStyleNone},
             {M::kLabelNetworkType, L, 14, 62, 52, 10, "网络类型：", kStyleNone},
             {M::kNetworkType, C, 68, 60, 234, 14, "", kStyleNone},
             {M::kFrameMake, G, 4, 98, 364, 152, "", kStyleNone},
             {M::kLabelMake, L, 8, 92, 48, 10, "生成", kStyleCenter},
             {M::kLabelTrackers, L, 14, 106, 300, 10, "Tracker 服务器及DHT网络结节列表：（可以为空）",
              kStyleNone},
             {M::kTrackers, E, 14, 118, 344, 68, "", kStyleMultiline},
             {M::kTrackersHint, L, 14, 189, 344, 10,
              "每行一个服务器, 具体有相同性质的等效服务器,请使用| 间隔", kStyleNone},
             {M::kLabelSavePath, L, 14, 206, 150, 10, "torrent 种子文件保存在：", kStyleNone},
             {M::kSavePath, E, 14, 218, 288, 13, "", kStyleNone},
             {M::kBrowseSave, B, 308, 217, 50, 14, "浏览", kStyleNone},
             {M::kFramePublisher, G, 4, 264, 364, 48, "", kStyleNone},
             {M::kLabelPublisherGroup, L, 8, 258, 48, 10, "发布者", kStyleCenter},
             {M::kLabelPublisher, L, 14, 274, 40, 10, "发布者：", kStyleNone},
             {M::kPublisher, E, 56, 272, 120, 13, "", kStyleReadOnly},
             {M::kLabelRemark, L, 14, 292, 40, 10, "备注：", kStyleNone},
             {M::kRemark, E, 56, 290, 302, 13, "", kStyleNone},
             {M::kRule, X, 4, 320, 364, 1, "", kStyleNone},
             {M::kMake, B, 248, 327, 50, 14, "确定", kStyleNone},
             {M::kCancel, B, 308, 327, 50, 14, "取消", kStyleDisabled},
         }});
}

}  // namespace

int RegisterShareTemplates(int id) {
    // A function-local static is initialised once, so only the first call registers, however many
    // dialogs call this. The comma operator runs RegisterOnce and then yields true.
    static const bool done = (RegisterOnce(), true);
    (void)done;
    return id;
}
