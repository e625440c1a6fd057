#pragma once

#include <vector>

#include <QString>
#include <QWidget>

#include "ui/KXStretchImage.h"

// The report list's header: 19 pixels high, drawn from "DM_ListHeaderBack" (the band)
// and "DM_ListHeaderItem" (each column), with column edges that can be dragged.
class CKXHeaderCtrl : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 19;

    explicit CKXHeaderCtrl(QWidget* parent = nullptr);

    struct Column {
        QString text;
        int width;
        int format;  // DT_* alignment of the title and the list text
    };
    int InsertColumn(int index, const QString& text, int format, int width);
    bool DeleteColumn(int index);
    int GetItemCount() const { return static_cast<int>(m_columns.size()); }
    const Column& GetColumn(int index) const { return m_columns.at(index); }
    void SetColumnWidth(int index, int width);
    // Left edge of a column in header coordinates (before horizontal scrolling).
    int ColumnLeft(int index) const;
    int TotalWidth() const;
    void SetOffset(int x);

signals:
    void columnClicked(int index);
    void columnsChanged();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    int EdgeAt(int x) const;

    std::vector<Column> m_columns;
    CKXStretchImage m_back;
    CKXStretchImage m_item;
    int m_offset = 0;
    int m_dragColumn = -1;
    int m_dragStartX = 0;
    int m_dragStartWidth = 0;
};
