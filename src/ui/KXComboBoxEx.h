#pragma once

#include <QColor>
#include <QComboBox>

#include "ui/KXSkins.h"

// A drop-down list whose entries carry an image from an image strip and an indent.
// The indent is drawn, never part of an entry's text. Colours follow the shared combo
// style (frame #ACDDF2, white fills, accent #3EB4E5).
class CKXComboBoxEx : public QComboBox {
    Q_OBJECT
public:
    // Pixels one indent level moves an entry of the list to the right.
    static constexpr int kIndentPixels = 10;

    explicit CKXComboBoxEx(QWidget* parent = nullptr);

    // A strip of square images, `size` pixels each, side by side.
    void SetImageList(const SkinPixmap& strip, int size);
    // Appends (index -1) or inserts an entry; returns its index.
    int InsertItem(int index, const QString& text, int image = -1, int indent = 0);
    int ItemIndent(int index) const;
    void SetStyleColors(const QColor& frame, const QColor& back, const QColor& accent);

private:
    SkinPixmap m_strip;
    int m_imageSize = 16;
};
