/*
 * Supplies the demo site's fixed catalog of three books, builds each page's text deterministically
 * from a phrase table, and renders the books as PDF files. EnsureDemoPdfs walks DemoBooks(), uses
 * DemoPageText for every page and writes each book through Qt's PDF writer. Each PDF goes to a
 * ".part" file that is renamed only when complete, so a file under the final name always counts as
 * finished and is skipped on later starts.
 */
#include "Books.h"

#include <QFile>
#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>

#include "util/FileSystem.h"

namespace {

// Phrases the page text is composed from; every book mixes them differently, and a few
// marker words ("青石桥", "灯塔", "星图") sit on known pages so search has something to find.
const char* const kPhrases[] = {
    "清晨的雾气从山谷里慢慢升起，",   "村口的老槐树下坐着几位老人，",
    "他们谈论着今年的雨水和收成。",   "远处传来溪水流过卵石的声音，",
    "孩子们背着书包走过田埂，",       "炊烟在屋顶上轻轻散开。",
    "她把信纸折好放进抽屉，",         "窗外的灯一盏一盏亮了起来，",
    "城市在夜色里显得格外安静。",     "船只靠岸的时候已是黄昏，",
    "海面上铺满了金色的光，",         "水手们一边收帆一边唱着歌。",
    "书架上的旧书散发着纸墨的气味，", "他翻开第一页，读得入了神，",
    "仿佛走进了另一个世界。",         "春天来得很迟，",
    "桃花却开得比往年更盛，",         "蜜蜂在花间忙个不停。",
};
// Counts the table (18 phrases) so the page-text index wraps exactly over it.
constexpr int kPhraseCount = sizeof kPhrases / sizeof kPhrases[0];

// Expects 0 to 999, because the hundreds digit indexes the ten-entry table. Examples: 15 gives 十五,
// 40 gives 四十, 305 gives 三百零五. 115 takes the rest-under-20 branch, giving 一百 plus 一 plus 十五, so
// the tens digit one is spoken in the hundreds.
std::string ChineseNumber(int n) {
    static const char* const kDigits[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
    if (n < 10) return kDigits[n];
    if (n < 20) return std::string("十") + (n % 10 ? kDigits[n % 10] : "");
    if (n < 100) return std::string(kDigits[n / 10]) + "十" + (n % 10 ? kDigits[n % 10] : "");
    const int rest = n % 100;
    std::string out = std::string(kDigits[n / 100]) + "百";
    if (rest == 0) return out;
    if (rest < 10) return out + "零" + kDigits[rest];
    if (rest < 20) return out + "一" + ChineseNumber(rest);
    return out + ChineseNumber(rest);
}

}  // namespace

const std::vector<DemoBook>& DemoBooks() {
    // Built once and returned by reference, so the pointers FindDemoBook hands out stay valid for
    // the whole run. 320 pages exercises three-digit page headings.
    static const std::vector<DemoBook> books = {
        {1001, "山居小记", "林晚舟", "一位画家在山村里住了一年，记下四季的风物与人情。", 12, "1001.pdf"},
        {1002, "海港来信", "周青禾", "灯塔守望人写给远方女儿的十六封信。", 36, "1002.pdf"},
        {2345, "长河笔记", "沈知远", "沿着一条大河从源头走到入海口的长篇游记，共三百二十页。", 320,
         "2345.pdf"},
    };
    return books;
}

const DemoBook* FindDemoBook(int id) {
    for (const auto& b : DemoBooks())
        if (b.id == id) return &b;
    return nullptr;
}

std::string DemoPageText(const DemoBook& book, int page) {
    std::string text = "第" + ChineseNumber(page) + "页\n\n";
    for (int para = 0; para < 4; ++para) {
        // Four paragraphs of five phrases, picked by a mix of book id, page, paragraph and
        // sentence. For book 1001, page 1, paragraph 0, sentence 0 the index is 1008 % 18 = 0, the
        // first phrase.
        for (int s = 0; s < 5; ++s) text += kPhrases[(book.id + page * 7 + para * 5 + s * 3) % kPhraseCount];
        text += "\n";
    }
    // The marker lines land on pages 3, 13, 23 and so on for every book, on pages 1, 5, 9 and so
    // on for 1002, and on pages 50 to 300 in steps of 50 for 2345.
    if (page % 10 == 3) text += "他们约好在青石桥边再见一面。\n";
    if (book.id == 1002 && page % 4 == 1) text += "灯塔的光每隔十秒扫过一次海面。\n";
    if (book.id == 2345 && page % 50 == 0) text += "夜里他对着星图辨认方向。\n";
    return text;
}

bool EnsureDemoPdfs(const std::string& folder) {
    if (!IsUsableFolder(folder) && CreateDirectoryChain(folder) != qv::Result::Ok) return false;
    for (const auto& book : DemoBooks()) {
        const std::string path = WithTrailingSeparator(folder) + book.fileName;
        // Files already under the final name are kept as a cache. Only the rename below creates
        // them, so they were written to the end.
        if (FileExists(path)) continue;
        const std::string tmp = path + ".part";
        {
            QPdfWriter writer(QString::fromStdString(tmp));
            writer.setPageSize(QPageSize(QPageSize::A5));
            writer.setResolution(96);
            writer.setTitle(QString::fromStdString(book.title));
            writer.setCreator("Quorvia demo site");
            QPainter p;
            if (!p.begin(&writer)) return false;
            // Text area is the page less a 40-pixel margin at 96 dpi. The title gets a 40-pixel
            // band at its top, and the body starts 50 pixels down.
            const QRect page = p.viewport().adjusted(40, 40, -40, -40);
            QFont titleFont("WenQuanYi Micro Hei");
            titleFont.setPointSize(16);
            QFont bodyFont("WenQuanYi Micro Hei");
            bodyFont.setPointSize(11);
            for (int n = 1; n <= book.pages; ++n) {
                if (n > 1) writer.newPage();
                p.setFont(titleFont);
                p.drawText(page.adjusted(0, 0, 0, -page.height() + 40), Qt::AlignLeft | Qt::AlignTop,
                           QString::fromStdString(book.title + "　" + book.author));
                p.setFont(bodyFont);
                p.drawText(page.adjusted(0, 50, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                           QString::fromStdString(DemoPageText(book, n)));
            }
            p.end();
        }
        if (!QFile::rename(QString::fromStdString(tmp), QString::fromStdString(path))) return false;
    }
    return true;
}
