#pragma once

#include <string>

#include <QMargins>
#include <QPixmap>
#include <QRect>

#include "ui/KXSkins.h"

class QPainter;

// A picture stretched over any rectangle with its borders kept (nine parts).
class CKXStretchImage : public ISkinItem {
public:
    CKXStretchImage() = default;
    // Names the image; the owner then registers it with TheSkins().AddStretchImage(this).
    void SetName(const std::string& name) { m_skinName = name; }
    const std::string& GetName() const { return m_skinName; }

    // Loads a picture file directly (and its "@2x" twin when painted at a higher
    // density), with its borders (left, top, right, bottom).
    bool LoadFromFile(const std::string& path, int left, int top, int right, int bottom);
    void SetImage(const SkinPixmap& pm, const QMargins& borders);

    bool IsLoaded() const { return !m_pixmap.isNull(); }
    int GetWidth() const { return m_pixmap.width(); }
    int GetHeight() const { return m_pixmap.height(); }
    const QMargins& Borders() const { return m_borders; }

    // Stretches the picture over `rect`; `alpha` -1 draws it opaque, 0..255 blends it.
    // Nothing is drawn while no picture is loaded.
    void Draw(QPainter& p, const QRect& rect, int alpha = -1) const;

    void ApplySkin(const CKXSkins& skins) override;

private:
    SkinPixmap m_pixmap;
    QMargins m_borders;
};

// Draws `source` of `pm` (in logical pixels, as are the borders) over `rect` in nine
// parts: corners kept, edges and centre stretched. The picture comes at the density of
// what `p` paints on.
void DrawNinePatch(QPainter& p, const QRect& rect, const SkinPixmap& pm, const QRect& source,
                   const QMargins& borders);
