#pragma once

#include <list>

#include <QColor>

#include "ui/KXListCtrl.h"
#include "ui/KXStretchImage.h"

// The download manager's report list: alternating row colours, white grid lines, one
// column of centred images, and progress-bar columns whose value is the cell's own
// text (a percentage 0..100). The area below the last row is filled with empty rows.
class CProgressListCtrl : public CKXListCtrl {
    Q_OBJECT
public:
    struct ProgressColumn {
        int column;
        int showText = 1;
        int textLeftFromRight = 38;   // text box left = cell right - 38
        int textRightFromRight = 10;  // text box right = cell right - 10
        int textFormat = qv::TextFormat::Right | qv::TextFormat::VCenter | qv::TextFormat::SingleLine;
    };

    explicit CProgressListCtrl(QWidget* parent = nullptr);

    QColor gridColor{0xFF, 0xFF, 0xFF};
    QColor evenRowColor{0xDF, 0xF5, 0xFB};
    QColor oddRowColor{0xD5, 0xF0, 0xF8};
    QColor selectedRowColor{0x88, 0xDE, 0xF9};
    QColor textColor{0x6A, 0x71, 0x73};
    int textMargin = 4;
    int imageColumn = 0;
    bool extend = true;

    // The owner names and registers these (the download list: "DM_ListProcessBack",
    // "DM_ListProcessItem").
    CKXStretchImage progressBack;
    CKXStretchImage progressBar;

    // Ignored unless 0 <= column < 100.
    void SetColumnTextFormat(int column, int flags);
    int GetColumnTextFormat(int column) const;
    void SetRowHeight(int pixels) override;
    // Replaces an existing descriptor of the column by a new one at the end.
    ProgressColumn& AddProgressColumn(int column);
    const ProgressColumn* FindProgressColumn(int column) const;
    // Writes the value as the cell's text; returns the previous value, or -1 when the
    // column is no progress column.
    int SetProgress(int item, int value, int column, bool repaint);
    int GetProgress(int item, int column) const;
    bool SetItemImage(int item, int column, int image) override;

    QColor RowColor(int index) const { return (index % 2 == 0) ? evenRowColor : oddRowColor; }

protected:
    void PrePaint(QPainter& p, const QRect& paintArea) override;
    void DrawItem(QPainter& p, int item, const QRect& paintArea) override;
    QString CellToolTip(int item, int column) const override;

private:
    void DrawProgressCell(QPainter& p, const QRect& cell, int value, const ProgressColumn& desc);
    void FrameCell(QPainter& p, int left, int top, int right, int bottom);

    int m_formats[100] = {};
    std::list<ProgressColumn> m_progressColumns;
};

// Cell text read as a decimal integer (at most 31 characters; anything else counts as 0).
int ParseProgressText(const std::string& text);
