/*
 * Registers the layout of dialog 107 with the template registry, at most once per process. The
 * control table lists eighteen controls. The task list and the book list share one rectangle, and
 * the book list starts hidden, so the page can swap between them by showing one and hiding the
 * other. The three detail panes likewise share one rectangle, and only the information pane starts
 * visible. The four tab buttons sit left to right as information, peers, files and advert, which
 * is not the order of their ids.
 */
#include "library_ui/DownloadMngrIds.h"
#include "ui/DialogTemplate.h"

namespace {

// One- and two-letter aliases for the control kinds keep each row of the table below on a single
// line.
constexpr auto B = CtrlKind::Button;
constexpr auto E = CtrlKind::Edit;
constexpr auto T = CtrlKind::Tree;
constexpr auto PL = CtrlKind::ProgressList;

void RegisterOnce() {
    // The hidden test buttons of the original layout have no use and are left out.
    RegisterDialogTemplate({IDD_DOWNLOADMNGR,
                            507,
                            254,
                            "",
                            {
                                {IDC_DM_START, B, 3, 0, 50, 14, "开始", kStyleNone},
                                {IDC_DM_PAUSE, B, 72, 0, 50, 14, "暂停", kStyleNone},
                                {IDC_DM_DELETE, B, 141, 0, 50, 14, "删除", kStyleNone},
                                {IDC_DM_OPENFOLDER, B, 210, 0, 50, 14, "打开目录", kStyleNone},
                                {IDC_DM_DETAIL, B, 289, 0, 50, 14, "详情", kStyleNone},
                                {IDC_DM_COMMENT, B, 358, 0, 50, 14, "评论", kStyleNone},
                                {IDC_DM_SEARCHBOX, E, 353, 3, 86, 12, "", kStyleNone},
                                {IDC_DM_SEARCH, B, 441, 1, 50, 14, "搜索", kStyleNone},
                                {IDC_DM_TREE, T, 6, 22, 110, 231, "", kStyleNone},
                                {IDC_DM_TASKLIST, PL, 120, 20, 387, 171, "", kStyleNone},
                                {IDC_DM_BOOKLIST, PL, 120, 20, 387, 171, "", kStyleHidden},
                                {IDC_DM_FILES, PL, 119, 196, 387, 41, "", kStyleHidden},
                                {IDC_DM_PEERS, PL, 119, 196, 387, 41, "", kStyleHidden},
                                {IDC_DM_INFO, PL, 119, 196, 387, 41, "", kStyleNone},
                                {IDC_DM_TAB_FILES, B, 250, 238, 50, 15, "任务信息", kStyleNone},
                                {IDC_DM_TAB_PEERS, B, 188, 238, 50, 15, "用户信息", kStyleNone},
                                {IDC_DM_TAB_INFO, B, 126, 238, 50, 15, "基本情况", kStyleNone},
                                {IDC_DM_TAB_AD, B, 312, 238, 50, 15, "广告宣传", kStyleNone},
                            }});
}

}  // namespace

// The registration rides on a function-local static, so only the first call runs RegisterOnce; the
// language makes that initialisation happen once even when threads race. Later calls do nothing
// but return `id`.
int RegisterDownloadMngrTemplate(int id) {
    static const bool done = (RegisterOnce(), true);
    (void)done;
    return id;
}
