#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "library/RecordId.h"

class CKXListCtrl;

// Which task or book each row of a list shows. A row carries a key as its item data, so
// that the list may sort, insert and remove rows as it likes: a command and an event name
// the record id, never a row number.
class CListRowIds {
public:
    explicit CListRowIds(CKXListCtrl& list) : m_list(list) {}

    // Row `row` shows `id` from now on.
    void Tag(int row, const RecordId& id);
    // The row showing `id` is about to go, or has gone.
    void Forget(const RecordId& id);
    // Every row is gone.
    void Clear();
    // Empty for a row out of range or one not tagged.
    RecordId IdAt(int row) const;
    // -1 when no row shows `id`.
    int RowOf(const RecordId& id) const;
    // The selected rows' ids, in row order.
    std::vector<RecordId> Selected() const;
    int Count() const { return static_cast<int>(m_idOfKey.size()); }

private:
    CKXListCtrl& m_list;
    std::unordered_map<std::uintptr_t, RecordId> m_idOfKey;
    std::unordered_map<RecordId, std::uintptr_t> m_keyOfId;
    // Where each key's row was last seen: checked on use, found again when a sort or an
    // insertion moved it.
    mutable std::unordered_map<std::uintptr_t, int> m_rowOfKey;
    std::uintptr_t m_nextKey = 1;
};
