#include "share/ShareTemplates.h"

#include "ui/DialogTemplate.h"

namespace {

constexpr auto B = CtrlKind::Button;
constexpr auto C = CtrlKind::Combo;
constexpr auto E = CtrlKind::Edit;
constexpr auto G = CtrlKind::Group;
constexpr auto L = CtrlKind::Label;
constexpr auto X = CtrlKind::Custom;

void RegisterOnce() {
    // The share panel: the two mode buttons in the left column, help at the right end of
    // the title strip, the welcome line on the status strip. The splitters, the maker
    // page and the two web views are made by the panel.
    RegisterDialogTemplate({IDD_SHARERES,
                            636,
                            345,
                            "",
                            {
                                {1048, B, 3, 4, 50, 14, "发布资源", kStyleNone},
                                {1049, B, 3, 22, 50, 14, "上传共享", kStyleNone},
                                {1154, B, 592, 2, 40, 14, "帮助", kStyleNone},
                                {1142, L, 62, 332, 150, 10, "欢迎与广大读者朋友共分享!", kStyleNone},
                            }});
    // The torrent maker page. Laid out to fit the 560 pixels the panel gives it.
    RegisterDialogTemplate(
        {IDD_MAKETORRENT,
         408,
         346,
         "",
         {
             {1070, G, 4, 12, 364, 72, "", kStyleNone},
             {1050, L, 8, 6, 48, 10, "基本设置", kStyleCenter},
             {1056, L, 14, 22, 52, 10, "源文件：", kStyleNone},
             {1053, E, 68, 20, 234, 13, "", kStyleNone},
             {1054, B, 308, 19, 50, 14, "浏览", kStyleNone},
             {1055, L, 14, 42, 52, 10, "分块大小：", kStyleNone},
             {1074, E, 68, 40, 50, 13, "256", kStyleNumber},
             {1075, L, 121, 42, 10, 10, "K", kStyleNone},
             {1057, L, 14, 62, 52, 10, "网络类型：", kStyleNone},
             {1028, C, 68, 60, 234, 14, "", kStyleNone},
             {1071, G, 4, 98, 364, 152, "", kStyleNone},
             {1066, L, 8, 92, 48, 10, "生成", kStyleCenter},
             {1068, L, 14, 106, 300, 10, "Tracker 服务器及DHT网络结节列表：（可以为空）", kStyleNone},
             {1059, E, 14, 118, 344, 68, "", kStyleMultiline},
             {1067, L, 14, 189, 344, 10, "每行一个服务器, 具体有相同性质的等效服务器,请使用| 间隔",
              kStyleNone},
             {1085, L, 14, 206, 150, 10, "torrent 种子文件保存在：", kStyleNone},
             {1060, E, 14, 218, 288, 13, "", kStyleNone},
             {1061, B, 308, 217, 50, 14, "浏览", kStyleNone},
             {1072, G, 4, 264, 364, 48, "", kStyleNone},
             {1069, L, 8, 258, 48, 10, "发布者", kStyleCenter},
             {1083, L, 14, 274, 40, 10, "发布者：", kStyleNone},
             {1062, E, 56, 272, 120, 13, "", kStyleReadOnly},
             {1084, L, 14, 292, 40, 10, "备注：", kStyleNone},
             {1063, E, 56, 290, 302, 13, "", kStyleNone},
             {1073, X, 4, 320, 364, 1, "", kStyleNone},
             {1064, B, 248, 327, 50, 14, "确定", kStyleNone},
             {1065, B, 308, 327, 50, 14, "取消", kStyleDisabled},
         }});
}

}  // namespace

int RegisterShareTemplates(int id) {
    static const bool done = (RegisterOnce(), true);
    (void)done;
    return id;
}
