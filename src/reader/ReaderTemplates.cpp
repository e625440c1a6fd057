#include "reader/ReaderTemplates.h"

#include "ui/DialogTemplate.h"

namespace {

constexpr auto B = CtrlKind::Button;
constexpr auto E = CtrlKind::Edit;
constexpr auto L = CtrlKind::Label;
constexpr auto C = CtrlKind::Check;

void RegisterOnce() {
    // The reader: a one-row toolbar over the document view (1143) and its page scroll
    // bar (1145); those two are made by the reader itself.
    RegisterDialogTemplate({IDD_READWINDOW,
                            705,
                            254,
                            "",
                            {
                                {1086, B, 3, 0, 38, 14, "单页", kStyleNone},
                                {1087, B, 49, 0, 38, 13, "双页", kStyleNone},
                                {1097, B, 94, 0, 38, 13, "连续", kStyleNone},
                                {1098, B, 141, 0, 38, 13, "缩放", kStyleNone},
                                {1088, B, 195, 0, 46, 14, "自动翻页", kStyleNone},
                                {1089, B, 250, 0, 45, 14, "颜色", kStyleNone},
                                {1090, B, 303, 0, 46, 14, "上一页", kStyleNone},
                                {1091, B, 357, 0, 43, 14, "下一页", kStyleNone},
                                {1096, E, 410, 4, 13, 12, "", kStyleNone},
                                {1144, L, 428, 3, 25, 12, "", kStyleNone},
                                {1092, E, 457, 3, 82, 12, "", kStyleNone},
                                {1093, B, 542, 2, 46, 14, "搜索", kStyleNone},
                                {1094, B, 601, 0, 50, 14, "打开", kStyleNone},
                                {1095, B, 648, 0, 50, 14, "关闭", kStyleNone},
                                // Beyond the classic toolbar: the side panel and full
                                // screen, kept just before the file buttons on resizing.
                                {1148, B, 521, 0, 38, 14, "目录", kStyleNone},
                                {1149, B, 559, 0, 38, 14, "全屏", kStyleNone},
                            }});
    // The auto page-turn popup.
    RegisterDialogTemplate({IDD_SETINTERVAL,
                            143,
                            27,
                            "",
                            {
                                {1146, C, 7, 7, 29, 11, "开启", kStyleNone},
                                {0, L, 44, 8, 56, 9, "间隔               秒", kStyleNone},
                                {1147, E, 64, 7, 19, 11, "", kStyleDisabled | kStyleNumber},
                                {1, B, 105, 5, 30, 13, "确定", kStyleNone},
                            }});
}

}  // namespace

int RegisterReaderTemplates(int id) {
    static const bool done = (RegisterOnce(), true);
    (void)done;
    return id;
}
