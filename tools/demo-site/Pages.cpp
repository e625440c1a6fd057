#include "Pages.h"

#include "util/Base64.h"

namespace {

// Only the title is escaped here; `body` is inserted as given, so callers pass markup whose text
// they have already escaped.
std::string Wrap(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>" + HtmlEscape(title) +
           "</title><style>body{font-family:sans-serif;background:#DFF5FB;color:#333;margin:12px}"
           "a{color:#2A8FBF}h1{color:#3EB4E5;font-size:20px}.book{background:#fff;border:1px solid #ACDDF2;"
           "padding:8px;margin:8px 0}.ad{background:#3EB4E5;color:#fff;padding:4px;font-size:12px}</style>"
           "</head><body>\n" +
           body + "\n</body></html>\n";
}

// The detail link's path is /book/<id/1000>/<id>_<Base64 of the decimal id>.html, so id 1234 gives
// /book/1/1234_ followed by the Base64 of the text "1234". The download href is the quvo link,
// escaped again for the attribute.
std::string BookEntry(const DemoBook& b, const std::string& siteRoot) {
    return "<div class=\"book\"><b>《" + HtmlEscape(b.title) + "》</b> " + HtmlEscape(b.author) + "，" +
           std::to_string(b.pages) + "页<br>" + HtmlEscape(b.summary) + "<br><a class=\"download\" href=\"" +
           HtmlEscape(BookLink(b, siteRoot)) + "\">下载阅读</a> · <a href=\"/book/" +
           std::to_string(b.id / 1000) + "/" + std::to_string(b.id) + "_" +
           Base64Encode(std::to_string(b.id)) + ".html\">详情</a> · " +
           "<a href=\"/comment.php?bID=" + std::to_string(b.id) + "\">评论</a></div>\n";
}

}  // namespace

// Works one byte at a time, replacing the five characters that are special in HTML text and quoted
// attributes. Every other byte is copied unchanged, including each byte of a UTF-8 sequence.
std::string HtmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Joins the fields with "|:|" and Base64-encodes the whole payload, so the link needs no URL
// escaping; the torrent URL is siteRoot followed by /bt/torrent/<id>.torrent.
std::string BookLink(const DemoBook& book, const std::string& siteRoot) {
    const std::string payload = book.title + "|:|" + book.author + "|:|" + std::to_string(book.id) + "|:|" +
                                siteRoot + "/bt/torrent/" + std::to_string(book.id) + ".torrent";
    return "quvo://dl/" + Base64Encode(payload);
}

std::string IndexPage(const std::string& siteRoot) {
    std::string body =
        "<h1>悦卷网 · 电子书分享</h1><p>点击“下载阅读”，悦卷阅读器会自动下载并放上书架。</p>\n"
        "<form action=\"/search.php\" method=\"get\"><input name=\"keyword\"> "
        "<button>搜索</button></form>\n";
    // Books are listed in the order DemoBooks returns them.
    for (const auto& b : DemoBooks()) body += BookEntry(b, siteRoot);
    body +=
        "<p><a href=\"/register.html\">注册</a> · <a href=\"/article/index.html\">文章</a> · "
        "<a href=\"/article/8.html\">帮助</a></p>";
    return Wrap("悦卷网", body);
}

std::string AdStrip(const std::string& name) {
    // A strip fills the view that shows it, from the 21-pixel footer to the dialogs' banners:
    // no margin, and its one line centred in whatever height there is.
    return "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>悦卷网</title><style>"
           "html,body{margin:0;padding:0;height:100%;overflow:hidden}"
           ".ad{box-sizing:border-box;height:100%;display:flex;align-items:center;justify-content:center;"
           "padding:0 8px;background:#3EB4E5;color:#fff;font:12px/14px sans-serif;white-space:nowrap;"
           "overflow:hidden}</style></head><body><div class=\"ad\" id=\"" +
           HtmlEscape(name) + "\">悦卷网：好书天天分享，新书每周上架。</div></body></html>\n";
}

// The raw title goes to Wrap because Wrap escapes it, while the heading escapes it here.
std::string BookPage(const DemoBook& book, const std::string& siteRoot) {
    return Wrap("《" + book.title + "》",
                "<h1>《" + HtmlEscape(book.title) + "》</h1>" + BookEntry(book, siteRoot));
}

std::string CommentPage(const DemoBook* book, const std::string& bookId) {
    // A null book gives a not-found page that echoes the requested id, escaped; otherwise the
    // reviews are fixed text.
    if (!book) return Wrap("书评", "<h1>书评</h1><p>没有编号为 " + HtmlEscape(bookId) + " 的书。</p>");
    return Wrap("书评", "<h1>《" + HtmlEscape(book->title) +
                            "》的书评</h1><ul><li>读者甲：文字干净，读来很舒服。</li>"
                            "<li>读者乙：适合睡前慢慢看。</li></ul>");
}

// A book matches when the keyword occurs in its title, author or summary, or in the text of any of
// its pages. The matching page numbers are listed and joined with "、", for example "出现在第 2、5 页".
std::string SearchPage(const std::string& keyword, const std::string& siteRoot) {
    std::string body = "<h1>搜索：" + HtmlEscape(keyword) + "</h1>\n";
    int hits = 0;
    for (const auto& b : DemoBooks()) {
        std::string pages;
        // An empty keyword skips the page scan, and inMeta is false too, so no book matches and
        // the not-found line is shown.
        if (!keyword.empty()) {
            // Pages are numbered from 1 to b.pages, and each page's text is fetched from
            // DemoPageText on every search.
            for (int p = 1; p <= b.pages; ++p)
                if (DemoPageText(b, p).find(keyword) != std::string::npos) {
                    if (!pages.empty()) pages += "、";
                    pages += std::to_string(p);
                }
        }
        const bool inMeta = !keyword.empty() && (b.title.find(keyword) != std::string::npos ||
                                                 b.author.find(keyword) != std::string::npos ||
                                                 b.summary.find(keyword) != std::string::npos);
        // A book is skipped only when the keyword is neither in its metadata nor on any page.
        if (!inMeta && pages.empty()) continue;
        ++hits;
        body += BookEntry(b, siteRoot);
        if (!pages.empty()) body += "<p class=\"pages\">出现在第 " + pages + " 页</p>\n";
    }
    if (hits == 0) body += "<p>没有找到相关的书。</p>";
    return Wrap("搜索", body);
}

std::string UploadPage(const std::string& message) {
    // An empty message leaves out the result paragraph.
    return Wrap("上传种子",
                "<h1>发布电子书</h1>" +
                    (message.empty() ? "" : "<p class=\"result\">" + HtmlEscape(message) + "</p>") +
                    "<form action=\"/upload.php\" method=\"post\" enctype=\"multipart/form-data\">"
                    "书名：<input name=\"title\"><br>种子文件：<input type=\"file\" name=\"torrent\" "
                    "accept=\".torrent\"><br><button>上传</button></form>");
}

std::string UserInfoPage() {
    return Wrap("我的账户", "<h1>我的账户</h1><p>用户名：demo</p><p>积分：120</p><p>已分享：3 本</p>");
}

std::string SimplePage(const std::string& title, const std::string& body) {
    // Both title and body are escaped, so `body` is plain text, not markup.
    return Wrap(title, "<h1>" + HtmlEscape(title) + "</h1><p>" + HtmlEscape(body) + "</p>");
}

std::string QuickReadPage() {
    // The script shows one character of the fixed sentence every 300 ms and wraps around with i
    // modulo the length.
    return Wrap(
        "速读",
        "<h1>悦卷速读</h1><p id=\"word\">准备</p><script>"
        "const words='清晨的雾气从山谷里慢慢升起村口的老槐树下坐着几位老人'.split('');"
        "let i=0;setInterval(()=>{document.getElementById('word').textContent=words[i++%words.length];},300);"
        "</script>");
}
