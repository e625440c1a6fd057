/*
 * Fills a combo box whose entries each carry an icon cut from an image strip and an indent level.
 * The indent is stored under a private item-data role. A delegate reads that role to move each
 * entry right and widen its size hint, so the entry's text stays untouched. The colours are
 * applied through one style sheet built from the frame, background and accent colours.
 */
#include "ui/KXComboBoxEx.h"

#include <QStyledItemDelegate>

#include "ui/Palette.h"

namespace {

// The item-data role that holds an entry's indent level; entries without it read as 0.
constexpr int kIndentRole = Qt::UserRole + 1;

// Draws each entry of the open list moved right by its indent.
class IndentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem moved(option);
        // Only the left edge moves: indent 2 starts the entry 20 pixels further right, and the
        // right edge stays where it was.
        moved.rect.adjust(index.data(kIndentRole).toInt() * CKXComboBoxEx::kIndentPixels, 0, 0, 0);
        QStyledItemDelegate::paint(painter, moved, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // The hint grows by the same amount, so the open list is wide enough to show indented text
        // in full.
        s.rwidth() += index.data(kIndentRole).toInt() * CKXComboBoxEx::kIndentPixels;
        return s;
    }
};

}  // namespace

CKXComboBoxEx::CKXComboBoxEx(QWidget* parent) : QComboBox(parent) {
    SetStyleColors(kx::kEditBorder, Qt::white, kx::kAccent);
    setItemDelegate(new IndentDelegate(this));
}

void CKXComboBoxEx::SetImageList(const SkinPixmap& strip, int size) {
    m_strip = strip;
    // A size of 0 or less falls back to 16-pixel images.
    m_imageSize = size > 0 ? size : 16;
    setIconSize(QSize(m_imageSize, m_imageSize));
}

int CKXComboBoxEx::InsertItem(int index, const QString& text, int image, int indent) {
    // An index below 0 or past the end appends, so -1 always adds at the bottom.
    if (index < 0 || index > count()) index = count();
    insertItem(index, m_strip.CellIcon(image, m_imageSize), text);
    // A negative indent is stored as 0.
    setItemData(index, std::max(0, indent), kIndentRole);
    return index;
}

int CKXComboBoxEx::ItemIndent(int index) const { return itemData(index, kIndentRole).toInt(); }

void CKXComboBoxEx::SetStyleColors(const QColor& frame, const QColor& back, const QColor& accent) {
    // The arguments fill in frame (%1), background (%2) and accent (%3). The drop-down area and
    // the arrow's side borders share the accent colour, so only the white top border shows as a
    // triangle.
    setStyleSheet(QStringLiteral("QComboBox{border:1px solid %1;background:%2;padding:0 3px;}"
                                 "QComboBox::drop-down{background:%3;width:16px;border:none;}"
                                 // A white triangle drawn by the borders of an empty box.
                                 "QComboBox::down-arrow{width:0;height:0;border-left:4px solid %3;"
                                 "border-right:4px solid %3;border-top:5px solid white;}"
                                 "QComboBox QAbstractItemView{selection-background-color:%3;background:%2;}")
                      .arg(frame.name(), back.name(), accent.name()));
}
