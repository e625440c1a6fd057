#pragma once

#include <QSizeF>

// Shared by the view's source files.
namespace reader {

inline constexpr int kGap = 8;
inline constexpr int kMargin = 8;
// A page image never grows beyond this many device pixels on a side (an A4 page
// then takes at most about 47 MB); beyond it the page is drawn scaled up.
inline constexpr int kMaxRenderSide = 4096;
inline const QSizeF kA4Points(595, 842);
// Turns closer together than this are flipping: previews come first then.
inline constexpr int kFlipWindowMs = 400;
// Previews are kept this many pages ahead in the direction of reading, and behind: a
// page costs PDFium nearly as much small as large, so flipping faster than pages render
// can only be met from previews made while the reader was reading. A hundred pages
// carry fifty turns of a held-down key.
inline constexpr int kPreviewPagesAhead = 100;
inline constexpr int kPreviewPagesBehind = 20;
// While flipping, previews of this many rows ahead come before the visible pages.
inline constexpr int kFlipPreviewRows = 2;

}  // namespace reader
