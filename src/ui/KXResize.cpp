/*
 * Keeps a list of children with one rule per edge, and on each Relayout shifts the chosen edges of
 * each living child by the parent's width and height change.
 */
#include "ui/KXResize.h"

#include <algorithm>

void CKXResize::AddResizeCtrl(int left, int top, int right, int bottom, QWidget* w) {
    if (!w) return;
    // Removing first means that registering a widget again replaces its rule instead of adding a
    // second entry.
    Remove(w);
    m_entries.push_back({w, left, top, right, bottom});
}

void CKXResize::Remove(QWidget* w) {
    m_entries.erase(
        std::remove_if(m_entries.begin(), m_entries.end(), [w](const Entry& e) { return e.w == w; }),
        m_entries.end());
}

void CKXResize::Relayout(const QSize& from, const QSize& to) {
    const int dx = to.width() - from.width(), dy = to.height() - from.height();
    if (dx == 0 && dy == 0) return;
    for (const Entry& e : m_entries) {
        // The QPointer turns null once its widget is destroyed, so that entry is skipped.
        if (!e.w) continue;
        const QRect g = e.w->geometry();
        int l = g.left(), t = g.top(), r = g.left() + g.width(), b = g.top() + g.height();
        if (e.left == 2) l += dx;
        if (e.top == 2) t += dy;
        // With right 0 and left 0, a parent widened by 30 moves r by 30, so the child grows 30
        // wider.
        if (e.right == 0) r += dx;
        if (e.bottom == 0) b += dy;
        e.w->setGeometry(l, t, std::max(0, r - l), std::max(0, b - t));
    }
}
