#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QColor>
#include <QPixmap>
#include <QWidget>

#include "ui/KXSkins.h"

class CKXHeaderCtrl;
class CSkinScrollBar;
class QPainter;

// Column text formats, as flags with the values of the Windows drawing flags.
namespace qv::TextFormat {
inline constexpr int Left = 0;
inline constexpr int Center = 1;
inline constexpr int Right = 2;
inline constexpr int VCenter = 4;
inline constexpr int SingleLine = 32;
}  // namespace qv::TextFormat

// A report list: a skinned 19-pixel header over rows of cells. Each row has a text and
// an image index per column and one data value; rows can be selected (several with
// Ctrl and Shift). The list paints itself; derived lists override the paint hooks.
//
// Geometry follows the report view the program was written for: row i starts at the
// header's bottom plus i row heights; GetSubItemRect(item, 0) is the whole row.
class CKXListCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CKXListCtrl(QWidget* parent = nullptr);
    ~CKXListCtrl() override;

    CKXHeaderCtrl* GetHeaderCtrl() const { return m_header; }
    int InsertColumn(int index, const std::string& title, int format = qv::TextFormat::Left, int width = 80);
    int GetColumnCount() const;
    int GetColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);

    // Inserts a row at `index` (clamped) with the text of column 0; returns its index.
    int InsertItem(int index, const std::string& text, int image = -1);
    bool DeleteItem(int item);
    void DeleteAllItems();
    int GetItemCount() const { return static_cast<int>(m_rows.size()); }

    bool SetItemText(int item, int column, const std::string& text);
    std::string GetItemText(int item, int column) const;
    bool SetItemData(int item, std::uintptr_t data);
    std::uintptr_t GetItemData(int item) const;
    // Image index of a cell (-1 none).
    virtual bool SetItemImage(int item, int column, int image);
    int GetItemImage(int item, int column) const;
    // Finds the row with this data value, or -1.
    int FindItemByData(std::uintptr_t data) const;

    void SetMultiSelect(bool on) { m_multiSelect = on; }
    bool IsSelected(int item) const;
    void SetSelected(int item, bool selected);
    void ClearSelection();
    std::vector<int> GetSelectedItems() const;
    int GetSelectedCount() const { return static_cast<int>(GetSelectedItems().size()); }
    // The row last clicked or selected, or -1.
    int GetSelectionMark() const { return m_mark; }

    // While off, adding, removing and changing rows neither repaints nor re-lays the
    // scroll bar; turning it on again does both once (a fill of thousands of rows).
    void SetRedraw(bool on);

    // Rows become `pixels` high.
    virtual void SetRowHeight(int pixels);
    int RowHeight() const { return m_rowHeight; }
    QRect GetItemRect(int item) const;
    QRect GetSubItemRect(int item, int column) const;
    int HitTest(const QPoint& p) const;
    void EnsureVisible(int item);
    int TopIndex() const;

    // Orders the rows by their data values; `less` gets two data values.
    void SortItems(const std::function<bool(std::uintptr_t, std::uintptr_t)>& less);

    // How a header click orders the rows by a column (0: it does not): 1 and 4 by text,
    // 16 by the number the text starts with, 128 by the image, and codes with bit 256 or
    // 512 set by a size ("9.77 KB", "12 MB/s"). A second click on the same column
    // reverses the order.
    void SetColumnSortCode(int column, int code);
    int GetColumnSortCode(int column) const;
    void SortByColumn(int column, bool ascending);

    // Small pictures for the rows, from a strip of `size`-pixel squares.
    void SetImageList(const SkinPixmap& strip, int size);
    bool HasImageList() const { return !m_images.isNull(); }
    // The image `index` of the list (a null pixmap when out of range).
    QPixmap ImageAt(int index, qreal ratio = 1.0) const;

    // Right edge of the area rows are painted in (the client width without the scroll bar).
    int PaintAreaRight() const;

signals:
    void itemClicked(int item);
    void itemDoubleClicked(int item);
    void itemRightClicked(int item, const QPoint& globalPos);
    void selectionChanged();
    void headerClicked(int column);

protected:
    struct Cell {
        std::string text;
        int image = -1;
    };
    struct Row {
        std::vector<Cell> cells;
        std::uintptr_t data = 0;
        bool selected = false;
    };
    const Row& RowAt(int item) const { return m_rows.at(item); }

    // Paint hooks: once before the rows, then once per visible row.
    virtual void PrePaint(QPainter& p, const QRect& paintArea);
    virtual void DrawItem(QPainter& p, int item, const QRect& paintArea);
    // Cell text rectangle used by the default drawing.
    QRect CellTextRect(int item, int column) const;
    // The column under `x`, or -1.
    int ColumnAt(int x) const;
    // What the tooltip over a cell shows: its whole text when the cell cuts it short,
    // otherwise nothing.
    virtual QString CellToolTip(int item, int column) const;
    int ScrollOffset() const;

    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void UpdateScrollBar();
    Cell* CellAt(int item, int column);
    const Cell* CellAt(int item, int column) const;

    CKXHeaderCtrl* m_header;
    CSkinScrollBar* m_scroll;
    std::vector<Row> m_rows;
    int m_rowHeight = 21;
    bool m_multiSelect = true;
    int m_mark = -1;
    SkinPixmap m_images;
    int m_imageSize = 16;
    bool m_redraw = true;
    std::vector<int> m_sortCodes;
    int m_sortColumn = -1;
    bool m_sortAscending = true;
};
