#pragma once

#include <string>
#include <vector>

// The demo site's sample books: our own Chinese text, written as real PDF files.
struct DemoBook {
    int id;  // the site's book number
    std::string title;
    std::string author;
    std::string summary;
    int pages;
    std::string fileName;  // "<id>.pdf"
};

const std::vector<DemoBook>& DemoBooks();
const DemoBook* FindDemoBook(int id);

// The text of one page (1-based): a heading and a few paragraphs.
std::string DemoPageText(const DemoBook& book, int page);

// Writes every missing book PDF into `folder` (kept there as a cache across starts).
// Needs a QGuiApplication. False when a file cannot be written.
bool EnsureDemoPdfs(const std::string& folder);
