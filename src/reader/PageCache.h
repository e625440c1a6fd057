#pragma once

#include <cstddef>
#include <map>

#include <QImage>
#include <QSize>

namespace reader {

// Rendered pages of one document at one zoom, held within a byte budget. When the
// budget is exceeded the page farthest from the one being read goes first, except the
// pages pinned (shown elsewhere, such as the thumbnails on screen): those stay, even
// beyond the budget, so what is shown is never thrown away for what may be. The view
// clears the cache whenever the zoom (and so every image size) changes.
class CPageCache {
public:
    // 192 MiB holds about twenty A4 pages at 150 dpi, enough for the visible spread,
    // the next one and some pages to go back to.
    static constexpr std::size_t kDefaultBudget = std::size_t{192} << 20;

    explicit CPageCache(std::size_t budgetBytes = kDefaultBudget) : m_budget(budgetBytes) {}

    struct Entry {
        QImage image;  // null when the page failed to render: blank paper is shown
        bool failed = false;
        bool shown = false;  // painted at least once since it arrived
    };

    // The entry for `page` when it was rendered at `size` device pixels, else null.
    Entry* Find(int page, QSize size);
    const Entry* Find(int page, QSize size) const;
    // Stores a page; `focusPage` is the page being read, which decides what to evict.
    void Insert(int page, QSize size, QImage image, bool failed, int focusPage);
    void Clear();
    // Pages first..last (inclusive; empty when last < first) are never evicted.
    void SetPinned(int first, int last) {
        m_pinFirst = first;
        m_pinLast = last;
    }
    bool IsPinned(int page) const { return page >= m_pinFirst && page <= m_pinLast; }

    std::size_t Bytes() const { return m_bytes; }
    std::size_t Budget() const { return m_budget; }
    void SetBudget(std::size_t bytes, int focusPage);
    int Count() const { return static_cast<int>(m_entries.size()); }

private:
    struct Slot {
        QSize size;
        Entry entry;
    };
    static std::size_t CostOf(const QImage& image);
    void EvictFor(int focusPage, int keepPage);

    std::map<int, Slot> m_entries;
    std::size_t m_bytes = 0;
    std::size_t m_budget;
    int m_pinFirst = 0, m_pinLast = -1;
};

}  // namespace reader
