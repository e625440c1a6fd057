#pragma once

#include <QScrollBar>

#include "ui/KXSkins.h"

// A scroll bar painted from the skin's "scrollbar.bmp": six 16 × 16 cells side by side
// (up arrow, down arrow, left arrow, right arrow, track, thumb; the thumb is stretched
// with 3-pixel ends). Without the file it paints plain palette colours.
class CSkinScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit CSkinScrollBar(Qt::Orientation o, QWidget* parent = nullptr);
    // Re-reads the bitmap from the loaded skin.
    void ReloadBitmap();
    bool HasBitmap() const { return !m_bitmap.isNull(); }

    // Puts skinned bars on a scroll area (lists, trees, text views).
    static void Attach(class QAbstractScrollArea* area);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    SkinPixmap m_bitmap;
};
