#pragma once

#include <QPointer>
#include <QWidget>

#include "ui/KXStretchImage.h"

// A splitter bar drawn from a stretch image. Dragging it moves the bar and sends
// message 5118 to its parent (wParam the new position, lParam the splitter);
// the parent then calls MoveWindowBySplitter to move the windows on each side.
// CKXSplitterWndImage is a vertical bar dragged sideways; CKXSplitterWndImageY a
// horizontal bar dragged up and down.
class CKXSplitterWndImage : public QWidget {
    Q_OBJECT
public:
    explicit CKXSplitterWndImage(QWidget* parent = nullptr, Qt::Orientation dragAxis = Qt::Horizontal);

    CKXStretchImage image;

    // The windows before (left or above) and after (right or below) the bar.
    void SetWindows(QWidget* before, QWidget* after);
    // Keeps the bar between these positions (in the parent's coordinates).
    void SetRange(int minPos, int maxPos);
    // Moves the bar and its groupmate to `pos` and re-lays the windows on each side.
    void MoveWindowBySplitter(int pos);
    // Joins two splitters: moving one moves the other to the same position.
    void SetGroup(CKXSplitterWndImage* other);
    int Position() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void MoveSelf(int pos);

    Qt::Orientation m_axis;
    QPointer<QWidget> m_before;
    QPointer<QWidget> m_after;
    QPointer<CKXSplitterWndImage> m_group;
    int m_min = 0;
    int m_max = 1 << 20;
    bool m_dragging = false;
    int m_grab = 0;
};

class CKXSplitterWndImageY : public CKXSplitterWndImage {
    Q_OBJECT
public:
    explicit CKXSplitterWndImageY(QWidget* parent = nullptr) : CKXSplitterWndImage(parent, Qt::Vertical) {}
};

// The layout rule of a centre page between two vertical splitters. The gap runs from the
// left splitter's right edge + 6 to the right splitter's left edge − 6: a gap narrower than
// `preferredWidth` is filled exactly; a wider one holds the page `preferredWidth` wide and
// centred in it. The page keeps its top and height.
void PlaceBetweenSplitters(QWidget* page, const QWidget* left, const QWidget* right, int preferredWidth);
