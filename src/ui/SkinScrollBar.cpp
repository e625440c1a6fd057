/*
 * A scroll bar that takes its arrow, thumb and groove geometry from the current QStyle and paints
 * them from cells of a skin bitmap strip. When the bitmap is missing, it paints palette fills
 * instead.
 */
#include "ui/SkinScrollBar.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QStyleOptionSlider>

#include "ui/KXSkins.h"
#include "ui/KXStretchImage.h"
#include "ui/Palette.h"

namespace {
constexpr int kCell = 16;
enum Cell { kUp = 0, kDown, kLeft, kRight, kTrack, kThumb };
// Cell c starts at x = c × 16, so the thumb cell (5) spans x 80..95.
QRect CellRect(Cell c) { return QRect(c * kCell, 0, kCell, kCell); }
}  // namespace

CSkinScrollBar::CSkinScrollBar(Qt::Orientation o, QWidget* parent) : QScrollBar(o, parent) { ReloadBitmap(); }

void CSkinScrollBar::ReloadBitmap() {
    m_bitmap = TheSkins().SysFile("scrollbar.bmp");
    // The strip must hold six 16-pixel cells. A smaller or missing file leaves an empty pixmap,
    // which sends paintEvent to the palette fallback.
    if (m_bitmap.width() < 6 * kCell || m_bitmap.height() < kCell) m_bitmap = SkinPixmap();
    update();
}

void CSkinScrollBar::Attach(QAbstractScrollArea* area) {
    area->setVerticalScrollBar(new CSkinScrollBar(Qt::Vertical, area));
    area->setHorizontalScrollBar(new CSkinScrollBar(Qt::Horizontal, area));
}

void CSkinScrollBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    auto sub = [&](QStyle::SubControl sc) {
        return style()->subControlRect(QStyle::CC_ScrollBar, &opt, sc, this);
    };
    const bool vertical = orientation() == Qt::Vertical;
    const QRect sub1 = sub(QStyle::SC_ScrollBarSubLine), add1 = sub(QStyle::SC_ScrollBarAddLine);
    const QRect groove = rect(), thumb = sub(QStyle::SC_ScrollBarSlider);
    if (m_bitmap.isNull()) {
        p.fillRect(groove, kx::kLightBack);
        p.fillRect(sub1, kx::kHoverBack);
        p.fillRect(add1, kx::kHoverBack);
        if (maximum() > minimum()) p.fillRect(thumb.adjusted(1, 1, -1, -1), kx::kAccent);
        return;
    }
    // Track and arrow cells are stretched whole with no fixed ends. Only the thumb keeps 3-pixel
    // ends. In both branches the thumb is drawn only when the range is non-empty.
    DrawNinePatch(p, groove, m_bitmap, CellRect(kTrack), QMargins());
    DrawNinePatch(p, sub1, m_bitmap, CellRect(vertical ? kUp : kLeft), QMargins());
    DrawNinePatch(p, add1, m_bitmap, CellRect(vertical ? kDown : kRight), QMargins());
    if (maximum() > minimum()) DrawNinePatch(p, thumb, m_bitmap, CellRect(kThumb), QMargins(3, 3, 3, 3));
}
