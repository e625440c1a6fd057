/*
 * A single-column tree without a header, whose row height, icon size and selection colours are set
 * by the owner. A delegate forces each row to the stored height and suppresses its own selection
 * drawing. drawRow then fills the whole selected row in the focused or unfocused colour before the
 * base class draws it. The palette carries the same colours for the branch area.
 */
#include "ui/KXTreeCtrlEx.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

#include "ui/SkinScrollBar.h"

namespace {
class HeightDelegate : public QStyledItemDelegate {
public:
    explicit HeightDelegate(CKXTreeCtrlEx* tree) : QStyledItemDelegate(tree), m_tree(tree) {}
    QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override {
        QSize s = QStyledItemDelegate::sizeHint(o, i);
        s.setHeight(m_tree->GetItemHeight());
        return s;
    }
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
        QStyleOptionViewItem opt(o);
        opt.state &= ~QStyle::State_Selected;  // the row's own highlight is drawn by the tree
        opt.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(p, opt, i);
    }

private:
    CKXTreeCtrlEx* m_tree;
};
}  // namespace

CKXTreeCtrlEx::CKXTreeCtrlEx(QWidget* parent) : QTreeWidget(parent) {
    header()->hide();
    setColumnCount(1);
    setItemDelegate(new HeightDelegate(this));
    setIconSize(QSize(m_imageSize, m_imageSize));
    setFrameShape(QFrame::NoFrame);
    CSkinScrollBar::Attach(this);
    // Pushes the default colours into the palette.
    SetHighlightColors(m_focused, m_unfocused);
}

void CKXTreeCtrlEx::SetImageList(const SkinPixmap& strip, int size) {
    m_strip = strip;
    // A zero or negative size falls back to 20.
    m_imageSize = size > 0 ? size : 20;
    setIconSize(QSize(m_imageSize, m_imageSize));
}

void CKXTreeCtrlEx::SetItemHeight(int pixels) {
    m_itemHeight = std::max(1, pixels);
    // Makes the view ask the delegate for sizes again, so the new height shows at once.
    doItemsLayout();
}

void CKXTreeCtrlEx::SetHighlightColors(const QColor& focused, const QColor& unfocused) {
    m_focused = focused;
    m_unfocused = unfocused;
    // The style paints the branch area of a selected row in the palette's highlight.
    QPalette pal = palette();
    pal.setColor(QPalette::Active, QPalette::Highlight, focused);
    pal.setColor(QPalette::Inactive, QPalette::Highlight, unfocused);
    // Selected text keeps the normal text colour on the light highlights.
    pal.setColor(QPalette::HighlightedText, pal.color(QPalette::Text));
    setPalette(pal);
    viewport()->update();
}

QTreeWidgetItem* CKXTreeCtrlEx::InsertItem(const QString& text, int image, QTreeWidgetItem* parent) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    item->setText(0, text);
    SetItemImage(item, image);
    return item;
}

void CKXTreeCtrlEx::SetItemImage(QTreeWidgetItem* item, int image) {
    if (!item) return;
    // Icons are cut from the strip at the current size, so items inserted before SetImageList keep
    // their old icons.
    item->setIcon(0, m_strip.CellIcon(image, m_imageSize));
}

void CKXTreeCtrlEx::drawRow(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (selectionModel() && selectionModel()->isSelected(index))
        p->fillRect(QRect(0, option.rect.top(), viewport()->width(), option.rect.height()),
                    hasFocus() ? m_focused : m_unfocused);
    QTreeWidget::drawRow(p, option, index);
}
