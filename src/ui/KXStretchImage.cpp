/*
 * Paints a picture over any rectangle in nine parts, keeping its border bands at their own size
 * and stretching the rest. CKXStretchImage holds the picture and its border widths, filled either
 * from a file or from the skins by name. Draw hands them to DrawNinePatch, optionally at a reduced
 * opacity.
 */
#include "ui/KXStretchImage.h"

#include <algorithm>

#include <QPainter>

void DrawNinePatch(QPainter& p, const QRect& rect, const SkinPixmap& picture, const QRect& src,
                   const QMargins& b) {
    if (picture.isNull() || rect.isEmpty() || src.isEmpty()) return;
    const QPixmap pm = picture.For(PaintRatio(p));
    const qreal ratio = pm.devicePixelRatio();
    // Borders larger than the target shrink so the corners never overlap.
    const int l = std::min(b.left(), rect.width() / 2), r = std::min(b.right(), rect.width() - l);
    const int t = std::min(b.top(), rect.height() / 2), bo = std::min(b.bottom(), rect.height() - t);
    // The source borders are clamped against the picture's own size, independently of the target.
    const int sl = std::min(b.left(), src.width()), sr = std::min(b.right(), src.width() - sl);
    const int st = std::min(b.top(), src.height()), sb = std::min(b.bottom(), src.height() - st);
    const int xs[4] = {rect.left(), rect.left() + l, rect.left() + rect.width() - r,
                       rect.left() + rect.width()};
    const int ys[4] = {rect.top(), rect.top() + t, rect.top() + rect.height() - bo,
                       rect.top() + rect.height()};
    const int sxs[4] = {src.left(), src.left() + sl, src.left() + src.width() - sr, src.left() + src.width()};
    const int sys[4] = {src.top(), src.top() + st, src.top() + src.height() - sb, src.top() + src.height()};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            // Right and bottom are the next boundary minus one because QRect corners are
            // inclusive.
            QRect dst(QPoint(xs[col], ys[row]), QPoint(xs[col + 1] - 1, ys[row + 1] - 1));
            QRect s(QPoint(sxs[col], sys[row]), QPoint(sxs[col + 1] - 1, sys[row + 1] - 1));
            // The source is in the pixmap's own pixels.
            if (dst.width() > 0 && dst.height() > 0 && s.width() > 0 && s.height() > 0)
                p.drawPixmap(QRectF(dst), pm,
                             QRectF(s.x() * ratio, s.y() * ratio, s.width() * ratio, s.height() * ratio));
        }
    }
}

bool CKXStretchImage::LoadFromFile(const std::string& path, int left, int top, int right, int bottom) {
    const QPixmap pm(QString::fromStdString(path));
    if (pm.isNull()) return false;
    SetImage(SkinPixmap(pm, path), QMargins(left, top, right, bottom));
    return true;
}

void CKXStretchImage::SetImage(const SkinPixmap& pm, const QMargins& borders) {
    m_pixmap = pm;
    m_borders = borders;
}

void CKXStretchImage::Draw(QPainter& p, const QRect& rect, int alpha) const {
    if (m_pixmap.isNull()) return;
    const qreal old = p.opacity();
    // An alpha of 128 gives an opacity of about 0.5. The painter's previous opacity is restored
    // after drawing.
    if (alpha >= 0) p.setOpacity(std::clamp(alpha, 0, 255) / 255.0);
    DrawNinePatch(p, rect, m_pixmap, m_pixmap.rect(), m_borders);
    p.setOpacity(old);
}

void CKXStretchImage::ApplySkin(const CKXSkins& skins) {
    // Replaces the picture and its borders together from the skin entry under this name.
    SkinImage img = skins.Image(m_skinName);
    m_pixmap = img.pixmap;
    m_borders = img.borders;
}
