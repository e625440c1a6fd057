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
// While reading, previews are rendered this many rows ahead; while flipping, the first
// kFlipPreviewRows of them come before the visible pages' own images.
inline constexpr int kPreviewRowsAhead = 6;
inline constexpr int kFlipPreviewRows = 2;

}  // namespace reader
