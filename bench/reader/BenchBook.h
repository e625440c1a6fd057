#pragma once

#include <string>

// A book-like A4 PDF of `pages` pages: forty lines of text and a shaded figure on each.
// The reader benchmark and the window stall benchmark open the same kind of book.
void MakeBenchBook(const std::string& path, int pages);
