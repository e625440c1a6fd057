/*
 * Links list rows to record ids through keys stored as each row's item data. Tag hands out a fresh
 * key and records both directions; Forget and Clear drop entries. IdAt and RowOf read the key back
 * from the list itself, so sorting or inserting rows cannot mislabel them, and `m_rowOfKey` is
 * only a cache.
 */
#include "library_ui/ListRowIds.h"

#include "ui/KXListCtrl.h"

void CListRowIds::Tag(int row, const RecordId& id) {
    // Re-tagging an id first drops its old key, so each id has at most one key.
    Forget(id);
    // Keys only grow, and Clear does not reset them, so a reused row never matches a record tagged
    // earlier.
    const std::uintptr_t key = m_nextKey++;
    m_idOfKey.emplace(key, id);
    m_keyOfId.emplace(id, key);
    m_rowOfKey[key] = row;
    m_list.SetItemData(row, key);
}

void CListRowIds::Forget(const RecordId& id) {
    const auto it = m_keyOfId.find(id);
    if (it == m_keyOfId.end()) return;
    m_idOfKey.erase(it->second);
    m_rowOfKey.erase(it->second);
    m_keyOfId.erase(it);
}

void CListRowIds::Clear() {
    m_idOfKey.clear();
    m_keyOfId.clear();
    m_rowOfKey.clear();
}

RecordId CListRowIds::IdAt(int row) const {
    if (row < 0 || row >= m_list.GetItemCount()) return {};
    const auto it = m_idOfKey.find(m_list.GetItemData(row));
    return it == m_idOfKey.end() ? RecordId() : it->second;
}

int CListRowIds::RowOf(const RecordId& id) const {
    const auto key = m_keyOfId.find(id);
    if (key == m_keyOfId.end()) return -1;
    const auto seen = m_rowOfKey.find(key->second);
    // The cached row counts only when it is in range and still carries this key. For example,
    // after a sort moves key 5 from row 2 to row 0, row 2 no longer holds 5, so the walk below
    // runs.
    if (seen != m_rowOfKey.end() && seen->second < m_list.GetItemCount() &&
        m_list.GetItemData(seen->second) == key->second)
        return seen->second;
    // The rows moved: one walk finds every row again.
    m_rowOfKey.clear();
    // The walk rebuilds every key's row, not just this one, so later lookups hit the cache again.
    for (int row = 0; row < m_list.GetItemCount(); ++row) m_rowOfKey[m_list.GetItemData(row)] = row;
    const auto found = m_rowOfKey.find(key->second);
    return found == m_rowOfKey.end() ? -1 : found->second;
}

std::vector<RecordId> CListRowIds::Selected() const {
    std::vector<RecordId> ids;
    // Selected rows that are untagged yield an empty id and are left out.
    for (int row : m_list.GetSelectedItems())
        if (RecordId id = IdAt(row); !id.empty()) ids.push_back(std::move(id));
    return ids;
}
