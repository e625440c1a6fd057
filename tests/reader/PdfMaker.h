#pragma once

#include <functional>
#include <string>

namespace readertest {

// Writes a real PDF of `pages` A5 pages. Page n (1-based) carries the line
// "Page n" at the top plus whatever `extra(n)` returns, and a black square
// (a stand-in for a picture) in its lower right quarter.
void MakePdf(const std::string& path, int pages, const std::function<std::string(int)>& extra = {});

// Where the black square is, in points from the top left, for tests that grab pixels.
constexpr int kSquareX = 300, kSquareY = 450, kSquareSide = 80;

}  // namespace readertest
