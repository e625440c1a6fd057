#pragma once

#include <QColor>
#include <QTreeWidget>

#include "ui/KXSkins.h"

// A tree with an image list (a strip of square pictures, e.g. "DM_Tree.bmp"), a fixed
// item height and two highlight colours: one while the tree has the focus, one without.
class CKXTreeCtrlEx : public QTreeWidget {
    Q_OBJECT
public:
    explicit CKXTreeCtrlEx(QWidget* parent = nullptr);

    void SetImageList(const SkinPixmap& strip, int size);
    void SetItemHeight(int pixels);
    int GetItemHeight() const { return m_itemHeight; }
    void SetHighlightColors(const QColor& focused, const QColor& unfocused);
    const QColor& FocusedHighlight() const { return m_focused; }
    const QColor& UnfocusedHighlight() const { return m_unfocused; }

    // Adds an item under `parent` (nullptr: a top-level item) with an image index.
    QTreeWidgetItem* InsertItem(const QString& text, int image, QTreeWidgetItem* parent = nullptr);
    void SetItemImage(QTreeWidgetItem* item, int image);

protected:
    void drawRow(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    SkinPixmap m_strip;
    int m_imageSize = 20;
    int m_itemHeight = 24;
    QColor m_focused{0x88, 0xDE, 0xF9};
    QColor m_unfocused{0xDF, 0xF5, 0xFB};
};
