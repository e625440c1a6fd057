/*
 * Holds rendered page images in a map ordered by page number, with m_bytes equal to the sum of
 * their sizes. Insert replaces any entry for the page and then evicts until the total is within
 * budget. It never evicts the page just inserted or a pinned page, and SetBudget evicts the same
 * way. Find misses when the stored size differs, so it never returns an image of another size.
 */
#include "reader/PageCache.h"

#include <cstdlib>
#include <utility>

namespace reader {

std::size_t CPageCache::CostOf(const QImage& image) { return static_cast<std::size_t>(image.sizeInBytes()); }

CPageCache::Entry* CPageCache::Find(int page, QSize size) {
    auto it = m_entries.find(page);
    if (it == m_entries.end() || it->second.size != size) return nullptr;
    return &it->second.entry;
}

const CPageCache::Entry* CPageCache::Find(int page, QSize size) const {
    return const_cast<CPageCache*>(this)->Find(page, size);
}

void CPageCache::Insert(int page, QSize size, QImage image, bool failed, int focusPage) {
    auto it = m_entries.find(page);
    if (it != m_entries.end()) {
        // The old image's cost comes off before the erase so that m_bytes stays exact.
        m_bytes -= CostOf(it->second.entry.image);
        m_entries.erase(it);
    }
    Slot slot;
    slot.size = size;
    slot.entry.failed = failed;
    slot.entry.image = std::move(image);
    m_bytes += CostOf(slot.entry.image);
    m_entries.emplace(page, std::move(slot));
    EvictFor(focusPage, page);
}

void CPageCache::Clear() {
    m_entries.clear();
    m_bytes = 0;
}

void CPageCache::SetBudget(std::size_t bytes, int focusPage) {
    m_budget = bytes;
    EvictFor(focusPage, -1);
}

void CPageCache::EvictFor(int focusPage, int keepPage) {
    auto evictable = [&](const auto& it) { return it->first != keepPage && !IsPinned(it->first); };
    while (m_bytes > m_budget) {
        // The map is ordered by page, so the farthest evictable page is the first or the
        // last evictable one.
        auto first = m_entries.begin();
        while (first != m_entries.end() && !evictable(first)) ++first;
        if (first == m_entries.end()) return;  // only what must stay is left
        auto last = std::prev(m_entries.end());
        while (!evictable(last)) --last;
        // On a tie the lower page goes. With focus 10 and evictable pages 4 and 16, page 4 is
        // evicted. With pages 2 and 30, page 30 is evicted, being 20 away.
        auto victim = std::abs(first->first - focusPage) >= std::abs(last->first - focusPage) ? first : last;
        m_bytes -= CostOf(victim->second.entry.image);
        m_entries.erase(victim);
    }
}

}  // namespace reader
