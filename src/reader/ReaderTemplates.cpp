/*
 * Registers the two dialog templates the reader builds its windows from: the reader panel with its
 * one-row toolbar, and the auto page-turn popup. RegisterReaderTemplates runs the registration
 * through a function-local static, so however often dialogs call it the templates are registered
 * once. It hands its argument back unchanged, so a constructor can call it while passing a
 * template id on to its base class.
 */
#include "reader/ReaderTemplates.h"

#include "ui/DialogTemplate.h"
#include "util/ResultCodes.h"

namespace {

// One-letter aliases keep each control row of the tables below on one short line.
constexpr auto B = CtrlKind::Button;
constexpr auto E = CtrlKind::Edit;
constexpr auto L = CtrlKind::Label;
constexpr auto C = CtrlKind::Check;

// Each row gives the control's id, kind, x, y, width, height, text and style. The popup's interval
// box starts with kStyleDisabled and kStyleNumber set.
void RegisterOnce() {
    // The reader: a one-row toolbar over the document view and its page scroll bar;
    // those two are made by the reader itself.
    RegisterDialogTemplate({IDD_READWINDOW,
                            705,
                            254,
                            "",
                            {
                                {IDC_SINGLE, B, 3, 0, 38, 14, "单页", kStyleNone},
                                {IDC_DOUBLE, B, 49, 0, 38, 13, "双页", kStyleNone},
                                {IDC_CONTINUOUS, B, 94, 0, 38, 13, "连续", kStyleNone},
                                {IDC_ZOOM, B, 141, 0, 38, 13, "缩放", kStyleNone},
                                {IDC_PAGES, B, 195, 0, 46, 14, "自动翻页", kStyleNone},
                                {IDC_COLOR, B, 250, 0, 45, 14, "颜色", kStyleNone},
                                {IDC_PREV, B, 303, 0, 46, 14, "上一页", kStyleNone},
                                {IDC_NEXT, B, 357, 0, 43, 14, "下一页", kStyleNone},
                                {IDC_PAGE_BOX, E, 410, 4, 13, 12, "", kStyleNone},
                                {IDC_TOTAL, L, 428, 3, 25, 12, "", kStyleNone},
                                {IDC_SEARCH_BOX, E, 457, 3, 82, 12, "", kStyleNone},
                                {IDC_SEARCH, B, 542, 2, 46, 14, "搜索", kStyleNone},
                                {IDC_OPEN, B, 601, 0, 50, 14, "打开", kStyleNone},
                                {IDC_CLOSE, B, 648, 0, 50, 14, "关闭", kStyleNone},
                                // Beyond the classic toolbar: the side panel and full
                                // screen, kept just before the file buttons on resizing.
                                {IDC_CONTENTS, B, 521, 0, 38, 14, "目录", kStyleNone},
                                {IDC_FULLSCREEN, B, 559, 0, 38, 14, "全屏", kStyleNone},
                            }});
    // The auto page-turn popup.
    RegisterDialogTemplate({IDD_SETINTERVAL,
                            143,
                            27,
                            "",
                            {
                                {IDC_INTERVAL_ON, C, 7, 7, 29, 11, "开启", kStyleNone},
                                {0, L, 44, 8, 56, 9, "间隔               秒", kStyleNone},
                                {IDC_INTERVAL, E, 64, 7, 19, 11, "", kStyleDisabled | kStyleNumber},
                                {qv::DialogResult::Ok, B, 105, 5, 30, 13, "确定", kStyleNone},
                            }});
}

}  // namespace

// The static's initialiser calls RegisterOnce only on the first call. C++ makes that
// initialisation thread-safe, so two first calls racing still register once.
int RegisterReaderTemplates(int id) {
    // The comma operator runs RegisterOnce and then yields true to initialise the flag.
    static const bool done = (RegisterOnce(), true);
    (void)done;
    return id;
}
