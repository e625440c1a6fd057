#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace readertest {

// Writes a real PDF of `pages` A5 pages. Page n (1-based) carries the line
// "Page n" at the top plus whatever `extra(n)` returns, and a black square
// (a stand-in for a picture) in its lower right quarter.
void MakePdf(const std::string& path, int pages, const std::function<std::string(int)>& extra = {});

// Where the black square is, in points from the top left, for tests that grab pixels.
constexpr int kSquareX = 300, kSquareY = 450, kSquareSide = 80;

}  // namespace readertest

namespace readertest {

struct OutlineNode {
    std::string title;  // UTF-8
    int page = 1;       // 1-based
    std::vector<OutlineNode> children;
};

// Where the Chinese line of MakeHandWrittenPdf stands: its first character's left edge
// and the baseline, in points from the page's top left; every character is kCjkSize wide.
constexpr int kCjkX = 40, kCjkBaseline = 100, kCjkSize = 16;
constexpr double kA5Width = 420, kA5Height = 595;

// Writes a PDF by hand (what QPdfWriter cannot: an outline, and text in a CJK font whose
// codes are the characters' own, so that PDFium gives back exactly what was written):
// `pages` A5 pages, page n showing "Page n" and, when `chinese(n)` returns text, that line
// in the standard Adobe-GB1 font STSong-Light, and the operators `drawing(n)` returns
// (inside q ... Q); plus `outline` as the document's outline.
void MakeHandWrittenPdf(const std::string& path, int pages, const std::vector<OutlineNode>& outline,
                        const std::function<std::string(int)>& chinese = {},
                        const std::function<std::string(int)>& drawing = {});

// A book whose outline is slow to read: Qt's bookmark model loads (parses) the target page
// of every entry under PDFium's lock, and every entry here points at a page heavy with
// drawing. Pages 1-4 are light.
constexpr int kSlowBookPages = 12;
constexpr std::size_t kSlowBookEntries = 240;
void MakeSlowOutlineBook(const std::string& path);

// Outlines a crafted book may carry, written object by object as no PDF writer would.
enum class CraftedOutline {
    kFlat,         // `count` entries in a row; the first one's title is 3000 bytes long
    kDeep,         // `count` levels of one entry each
    kShared,       // `count` levels of two entries whose children are both the next level's
                   // two: 2^(count+1) - 2 entries from 2 * count objects
    kSiblingLoop,  // two entries, each the other's next: a row without end
    kChildLoop,    // two entries, each the other's first child: a tree without bottom
};
// Where kFlat's long first title is cut: the longest run of its character within 512 bytes.
inline constexpr const char* kLongTitleCharacter = "书";  // three bytes of UTF-8

// A book of four plain pages with such an outline (none for kFlat with `count` 0); no
// entry has a destination. With `sharedTitleChars`, every entry's title is one string
// object of that many characters: written once, copied for every entry read.
void MakeCraftedOutlineBook(const std::string& path, CraftedOutline shape, int count = 0,
                            int sharedTitleChars = 0);

}  // namespace readertest
