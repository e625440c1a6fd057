/*
 * Builds PDF files for the reader tests in two ways. MakePdf draws pages through Qt's PDF writer.
 * The other generators assemble PDF syntax by hand through PdfWriter. PdfWriter collects numbered
 * object bodies and lets a body be reserved empty and filled in later, so objects can refer to
 * ones written after them. It then serializes everything with a cross-reference table.
 * MakeHandWrittenPdf adds Latin and CJK text and an optional outline tree, while
 * MakeCraftedOutlineBook writes outlines with extreme shapes, including cyclic ones.
 */
#include "PdfMaker.h"

#include <cstdio>

#include <QFile>
#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>

namespace readertest {

// Each page gets "Page n", an optional extra line and a black square. Painter coordinates have a
// top-left origin with y growing downward, while the hand-written generators convert the same
// constants to PDF's bottom-left origin.
void MakePdf(const std::string& path, int pages, const std::function<std::string(int)>& extra) {
    QPdfWriter writer(QString::fromStdString(path));
    writer.setPageSize(QPageSize(QPageSize::A5));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(72);  // painter units are PDF points
    QPainter p(&writer);
    QFont font("DejaVu Sans");
    font.setPixelSize(14);
    p.setFont(font);
    for (int n = 1; n <= pages; ++n) {
        // QPdfWriter already starts on a page, so newPage is called only from page 2 on; calling
        // it for page 1 would leave a blank first page.
        if (n > 1) writer.newPage();
        p.drawText(40, 60, QString("Page %1").arg(n));
        // `extra` receives the 1-based page number; an empty function skips the line.
        if (extra) p.drawText(40, 100, QString::fromStdString(extra(n)));
        p.fillRect(kSquareX, kSquareY, kSquareSide, kSquareSide, Qt::black);
    }
}

}  // namespace readertest

namespace readertest {

namespace {

// A PDF text string: UTF-16BE with its byte-order mark, as a hex string.
std::string TextString(const std::string& utf8) {
    // Emits one four-digit hex group per UTF-16 code unit, so "Ab" becomes <FEFF00410062> and a
    // character outside the BMP becomes its two surrogate units.
    std::string out = "<FEFF";
    char hex[8];
    for (char16_t c : QString::fromUtf8(utf8.c_str()).toStdU16String()) {
        std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(c));
        out += hex;
    }
    return out + ">";
}

// Same hex encoding as TextString but without the byte-order mark, because UniGB-UCS2-H takes
// every two bytes as one character code and would read a mark as a character.
std::string CjkCodes(const std::string& utf8) {
    std::string out = "<";
    char hex[8];
    for (char16_t c : QString::fromUtf8(utf8.c_str()).toStdU16String()) {
        std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(c));
        out += hex;
    }
    return out + ">";
}

// Object numbers are 1-based positions in m_bodies, and every object has generation 0.
class PdfWriter {
public:
    // Returns the new object's number; adding "" reserves a number whose body is written later
    // with Set.
    int Add(std::string body) {
        m_bodies.push_back(std::move(body));
        return static_cast<int>(m_bodies.size());
    }
    // `id` must be a number returned by Add.
    void Set(int id, std::string body) { m_bodies[id - 1] = std::move(body); }
    // Records each object's byte offset while writing it. The xref entry 0 is the free-list head,
    // /Size is the object count plus one, and startxref is the offset of the "xref" keyword.
    // `root` is the catalog's number.
    std::string Finish(int root) const {
        std::string pdf = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
        std::vector<std::size_t> offsets;
        for (std::size_t i = 0; i < m_bodies.size(); ++i) {
            offsets.push_back(pdf.size());
            pdf += std::to_string(i + 1) + " 0 obj\n" + m_bodies[i] + "\nendobj\n";
        }
        const std::size_t xref = pdf.size();
        pdf += "xref\n0 " + std::to_string(m_bodies.size() + 1) + "\n0000000000 65535 f \n";
        char line[32];
        for (std::size_t at : offsets) {
            // Each xref entry is exactly 20 bytes: a ten-digit offset, a five-digit generation,
            // the "n" flag and a space-newline ending.
            std::snprintf(line, sizeof line, "%010zu 00000 n \n", at);
            pdf += line;
        }
        pdf += "trailer\n<< /Size " + std::to_string(m_bodies.size() + 1) + " /Root " + std::to_string(root) +
               " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        return pdf;
    }

private:
    std::vector<std::string> m_bodies;
};

// For example, Ref(7) is "7 0 R".
std::string Ref(int id) { return std::to_string(id) + " 0 R"; }

// Counts every node in the subtree, e.g. two top nodes, one with three children, give 5.
int CountNodes(const std::vector<OutlineNode>& nodes) {
    int n = 0;
    for (const OutlineNode& node : nodes) n += 1 + CountNodes(node.children);
    return n;
}

// Writes `nodes` under `parent`; returns their object ids.
std::vector<int> AddOutline(PdfWriter& w, const std::vector<OutlineNode>& nodes, int parent,
                            const std::vector<int>& pageIds) {
    // All sibling ids are reserved before any body is written, so each entry can name its /Prev
    // and /Next. Children are added recursively before Set because the parent needs their first
    // and last ids.
    std::vector<int> ids;
    for (std::size_t i = 0; i < nodes.size(); ++i) ids.push_back(w.Add(""));
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const OutlineNode& node = nodes[i];
        const std::vector<int> kids = AddOutline(w, node.children, ids[i], pageIds);
        std::string body = "<< /Title " + TextString(node.title) + " /Parent " + Ref(parent);
        if (i > 0) body += " /Prev " + Ref(ids[i - 1]);
        if (i + 1 < nodes.size()) body += " /Next " + Ref(ids[i + 1]);
        if (!kids.empty()) {
            body += " /First " + Ref(kids.front()) + " /Last " + Ref(kids.back()) + " /Count " +
                    std::to_string(CountNodes(node.children));
        }
        // `node.page` is 1-based and must lie within the generated pages; /XYZ with top kA5Height
        // targets the top of that page.
        body +=
            " /Dest [" + Ref(pageIds[node.page - 1]) + " /XYZ 0 " + std::to_string(int(kA5Height)) + " 0] >>";
        w.Set(ids[i], body);
    }
    return ids;
}

}  // namespace

// The catalog and page tree are reserved first so the catalog is object 1 and each page can name
// its parent. Text and shapes are positioned by subtracting from kA5Height to convert top-down
// constants to PDF's bottom-up coordinates.
void MakeHandWrittenPdf(const std::string& path, int pages, const std::vector<OutlineNode>& outline,
                        const std::function<std::string(int)>& chinese,
                        const std::function<std::string(int)>& drawing) {
    PdfWriter w;
    const int catalog = w.Add("");
    const int pagesId = w.Add("");
    const int latin =
        w.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    // These three objects describe an STSong-Light font from the Adobe-GB1 collection with no
    // embedded font program.
    const int descriptor = w.Add(
        "<< /Type /FontDescriptor /FontName /STSong-Light /Flags 6 /FontBBox [-25 -254 1000 880] "
        "/ItalicAngle 0 "
        "/Ascent 880 /Descent -120 /CapHeight 880 /StemV 93 >>");
    const int cid = w.Add(
        "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /STSong-Light /CIDSystemInfo << "
        "/Registry (Adobe) /Ordering (GB1) /Supplement 4 >> /FontDescriptor " +
        Ref(descriptor) + " /DW 1000 >>");
    const int cjk = w.Add(
        "<< /Type /Font /Subtype /Type0 /BaseFont /STSong-Light /Encoding /UniGB-UCS2-H "
        "/DescendantFonts [" +
        Ref(cid) + "] >>");
    std::vector<int> pageIds;
    std::string kids;
    for (int n = 1; n <= pages; ++n) {
        std::string content = "BT /F1 14 Tf 40 " + std::to_string(int(kA5Height) - 60) + " Td (Page " +
                              std::to_string(n) + ") Tj ET\n";
        // An empty function and an empty returned string both skip the CJK line.
        const std::string line = chinese ? chinese(n) : std::string();
        if (!line.empty()) {
            content += "BT /F2 " + std::to_string(kCjkSize) + " Tf " + std::to_string(kCjkX) + " " +
                       std::to_string(int(kA5Height) - kCjkBaseline) + " Td " + CjkCodes(line) + " Tj ET\n";
        }
        // q/Q save and restore the graphics state, so colour or transform changes in the drawing
        // do not reach the square.
        if (drawing) content += "q " + drawing(n) + " Q\n";
        // `re` takes the lower-left corner, so y = kA5Height - kSquareY - kSquareSide puts the
        // square where MakePdf draws it.
        content += "0 0 0 rg " + std::to_string(kSquareX) + " " +
                   std::to_string(int(kA5Height) - kSquareY - kSquareSide) + " " +
                   std::to_string(kSquareSide) + " " + std::to_string(kSquareSide) + " re f\n";
        // /Length is the content's byte count, and the content already ends with the newline
        // before endstream.
        const int stream =
            w.Add("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
        const int page = w.Add("<< /Type /Page /Parent " + Ref(pagesId) + " /MediaBox [0 0 " +
                               std::to_string(int(kA5Width)) + " " + std::to_string(int(kA5Height)) +
                               "] /Resources << /Font << /F1 " + Ref(latin) + " /F2 " + Ref(cjk) +
                               " >> >> /Contents " + Ref(stream) + " >>");
        pageIds.push_back(page);
        kids += Ref(page) + " ";
    }
    w.Set(pagesId, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    std::string catalogBody = "<< /Type /Catalog /Pages " + Ref(pagesId);
    // The outline root and its entries are added after all page objects, and only when there are
    // entries.
    if (!outline.empty()) {
        const int root = w.Add("");
        const std::vector<int> top = AddOutline(w, outline, root, pageIds);
        w.Set(root, "<< /Type /Outlines /First " + Ref(top.front()) + " /Last " + Ref(top.back()) +
                        " /Count " + std::to_string(CountNodes(outline)) + " >>");
        catalogBody += " /Outlines " + Ref(root);
    }
    w.Set(catalog, catalogBody + " >>");
    QFile file(QString::fromStdString(path));
    // If the file cannot be opened, nothing is written and no error is reported.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    const std::string pdf = w.Finish(catalog);
    file.write(pdf.data(), static_cast<qint64>(pdf.size()));
}

// Entry i targets page 5 + i % 8, e.g. i = 9 gives page 6, so kSlowBookPages must be at least 12.
void MakeSlowOutlineBook(const std::string& path) {
    std::vector<OutlineNode> outline;
    for (std::size_t i = 0; i < kSlowBookEntries; ++i)
        outline.push_back({"第" + std::to_string(i + 1) + "节", 5 + static_cast<int>(i % 8), {}});
    // Pages 1–4 stay plain. Later pages get 2500 grey 2×2 squares with x = 20 + (i*7) % 380 and y
    // = 20 + (i/50) % 500. For example, i = 53 gives the square at (391, 21).
    MakeHandWrittenPdf(path, kSlowBookPages, outline, {}, [](int page) {
        if (page <= 4) return std::string();
        std::string ops = "0.9 g\n";
        for (int i = 0; i < 2500; ++i) {
            char op[48];
            std::snprintf(op, sizeof op, "%d %d 2 2 re f\n", 20 + (i * 7) % 380, 20 + (i / 50) % 500);
            ops += op;
        }
        return ops;
    });
}

// Writes four plain pages. The outline is omitted only for a flat shape with count ≤ 0. Entries
// carry no /Last, /Prev or /Count, and the root names only /First.
void MakeCraftedOutlineBook(const std::string& path, CraftedOutline shape, int count, int sharedTitleChars) {
    PdfWriter w;
    const int catalog = w.Add("");
    const int pagesId = w.Add("");
    const int font = w.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    std::string kids;
    for (int n = 1; n <= 4; ++n) {
        const std::string content = "BT /F1 14 Tf 40 500 Td (Page " + std::to_string(n) + ") Tj ET\n";
        const int stream =
            w.Add("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
        const int page =
            w.Add("<< /Type /Page /Parent " + Ref(pagesId) + " /MediaBox [0 0 " +
                  std::to_string(int(kA5Width)) + " " + std::to_string(int(kA5Height)) +
                  "] /Resources << /Font << /F1 " + Ref(font) + " >> >> /Contents " + Ref(stream) + " >>");
        kids += Ref(page) + " ";
    }
    w.Set(pagesId, "<< /Type /Pages /Kids [" + kids + "] /Count 4 >>");
    std::string catalogBody = "<< /Type /Catalog /Pages " + Ref(pagesId);
    if (shape != CraftedOutline::kFlat || count > 0) {
        const int root = w.Add("");
        // No destinations: the bookmark model loads the page of every entry that has one,
        // which only makes crafted outlines slower to reach their limits.
        int sharedTitle = 0;
        // A single string object holds the long title and every entry refers to it, so the file
        // stays small while each entry shows a long title.
        if (sharedTitleChars > 0) {
            std::string title;
            for (int i = 0; i < sharedTitleChars; ++i) title += kLongTitleCharacter;
            sharedTitle = w.Add(TextString(title));
        }
        // `links` is appended verbatim and must begin with a space.
        auto entry = [&](const std::string& title, int parent, const std::string& links) {
            const std::string shown = sharedTitle ? Ref(sharedTitle) : TextString(title);
            return "<< /Title " + shown + " /Parent " + Ref(parent) + links + " >>";
        };
        int first = 0;
        switch (shape) {
            // `count` siblings under the root are chained by /Next, and the first entry has a
            // 1000-character title.
            case CraftedOutline::kFlat: {
                first = w.Add("");
                std::vector<int> ids{first};
                for (int i = 1; i < count; ++i) ids.push_back(w.Add(""));
                std::string longTitle;
                for (int i = 0; i < 1000; ++i) longTitle += kLongTitleCharacter;
                for (int i = 0; i < count; ++i) {
                    const std::string next = i + 1 < count ? " /Next " + Ref(ids[i + 1]) : std::string();
                    w.Set(ids[i], entry(i == 0 ? longTitle : "条目" + std::to_string(i + 1), root, next));
                }
                break;
            }
            // Each level is the only child of the one before. With count 3 the chain is root →
            // level 0 → level 1 → level 2, and the last entry has no /First.
            case CraftedOutline::kDeep: {
                first = w.Add("");
                int id = first, parent = root;
                for (int level = 0; level < count; ++level) {
                    const int child = level + 1 < count ? w.Add("") : 0;
                    w.Set(id, entry("第" + std::to_string(level) + "层", parent,
                                    child ? " /First " + Ref(child) : std::string()));
                    parent = id;
                    id = child;
                }
                break;
            }
            // Both entries of a level name the next level's first entry as /First. A plain tree
            // walk therefore reaches level k 2^k times. `count` must be at least 1 because
            // levels[0] is read.
            case CraftedOutline::kShared: {
                std::vector<std::pair<int, int>> levels;
                for (int level = 0; level < count; ++level) levels.emplace_back(w.Add(""), w.Add(""));
                first = levels[0].first;
                for (int level = 0; level < count; ++level) {
                    const std::string children =
                        level + 1 < count ? " /First " + Ref(levels[level + 1].first) : std::string();
                    w.Set(levels[level].first, entry("甲" + std::to_string(level), root,
                                                     " /Next " + Ref(levels[level].second) + children));
                    w.Set(levels[level].second, entry("乙" + std::to_string(level), root, children));
                }
                break;
            }
            // The two entries name each other as /Next, so a sibling walk never ends without cycle
            // detection.
            case CraftedOutline::kSiblingLoop: {
                first = w.Add("");
                const int second = w.Add("");
                w.Set(first, entry("甲", root, " /Next " + Ref(second)));
                w.Set(second, entry("乙", root, " /Next " + Ref(first)));
                break;
            }
            // The second entry is the first's child and names the first as its own child, forming
            // a loop through /First.
            case CraftedOutline::kChildLoop: {
                first = w.Add("");
                const int second = w.Add("");
                w.Set(first, entry("甲", root, " /First " + Ref(second)));
                w.Set(second, entry("乙", first, " /First " + Ref(first)));
                break;
            }
        }
        w.Set(root, "<< /Type /Outlines /First " + Ref(first) + " >>");
        catalogBody += " /Outlines " + Ref(root);
    }
    w.Set(catalog, catalogBody + " >>");
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    const std::string pdf = w.Finish(catalog);
    file.write(pdf.data(), static_cast<qint64>(pdf.size()));
}

}  // namespace readertest
