#pragma once

#include <vector>

#include <QPointer>
#include <QSize>
#include <QWidget>

// Moves and stretches registered children when their parent's client size changes.
// Rules per edge: left and top 2 = follow the right or bottom edge, 0 = stay;
// right and bottom 0 = follow, 2 = stay. (0,0,0,0) therefore stretches a child
// with the parent, (2,2,2,2) keeps it at a fixed distance from the bottom-right corner.
class CKXResize {
public:
    void AddResizeCtrl(int left, int top, int right, int bottom, QWidget* w);
    void Remove(QWidget* w);
    // Re-lays every registered child for a client size change from `from` to `to`.
    void Relayout(const QSize& from, const QSize& to);

private:
    struct Entry {
        QPointer<QWidget> w;
        int left, top, right, bottom;
    };
    std::vector<Entry> m_entries;
};
