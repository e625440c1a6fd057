#pragma once

#include <functional>
#include <optional>
#include <string>

#include "library/LibraryRecords.h"

class CLibrary;
class CProgressListCtrl;
class CReadWindowDlg;
class CTaskEngine;
class QWidget;

// The book list (1032) of one shelf category and the book commands: read, move to a
// category, delete into the recycle bin and, inside it, for good.
class CBookshelfView {
public:
    CBookshelfView(CTaskEngine& engine, CLibrary& library, CProgressListCtrl& list, QWidget* messageParent);

    // Where a book opens and how its page is shown; both may stay unset (no reader).
    void SetReader(std::function<CReadWindowDlg*()> reader, std::function<void()> showReader);

    // Lists the books of `category` and starts seeding them; without a category every
    // book, stopping once six seed (the start-up fill).
    void Fill(const std::optional<std::string>& category);
    // The category the list shows (empty after the start-up fill).
    const std::string& Category() const { return m_category; }

    // The first selected book: marked read in the library, opened in the reader, whose
    // page is shown.
    void Read();
    // Moves the selected books to `category`; nothing when it is the shown category.
    void Move(const std::string& category);
    // Inside the recycle bin, deletes the selected books for good; elsewhere moves them
    // into the recycle bin.
    void Delete();
    // Menu 133 at the cursor, its own category greyed.
    void ShowMenu(QWidget* owner);

    // A task became a book: listed when the list shows its category.
    void OnBookShelved(const tag_BookRecord& book, tag_BookItem* item);
    // Drops every row (their entries are freed by the engine).
    void Clear();

    tag_BookItem* ItemAt(int row) const;

private:
    void AppendRow(const tag_BookRecord& book, tag_BookItem* item, bool titleMarks);
    // The row listing book `id`, or -1.
    int FindRow(const std::string& id) const;

    CTaskEngine& m_engine;
    CLibrary& m_library;
    CProgressListCtrl& m_list;
    QWidget* m_messageParent;
    std::function<CReadWindowDlg*()> m_reader;
    std::function<void()> m_showReader;
    std::string m_category;
    bool m_filtered = false;
};
