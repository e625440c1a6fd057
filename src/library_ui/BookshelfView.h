#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <string>

#include "downloads/TaskEngine.h"
#include "library_ui/ListRowIds.h"

class CProgressListCtrl;
class CReadWindowDlg;
class QWidget;

// The busy mark of a row whose content is being moved or deleted (in the "阅读" column).
inline constexpr const char* kMovingText = "正在转移...";
inline constexpr const char* kMoveNoticeTitle = "图书转移通知";

// The book list (1032) of one shelf category as a view of the engine's shelf: it lists a
// category's books, follows what the engine tells of them, and sends the book commands
// (read, move to a category, delete) by id. A book whose content is moving shows
// kMovingText and takes no command; it leaves the list once its record has moved. A
// failure is told in a message box and the row stays; a command that took long is told in
// the notification popup when it has ended. Filling the list starts nothing: which books
// seed is the engine's to say.
class CBookshelfView : public ITaskListener {
public:
    CBookshelfView(CTaskEngine& engine, CProgressListCtrl& list, QWidget* messageParent);
    ~CBookshelfView() override;

    // Where a book opens and how its page is shown; both may stay unset (no reader).
    void SetReader(std::function<CReadWindowDlg*()> reader, std::function<void()> showReader);

    // Lists the books of `category`.
    void Fill(const std::string& category);
    // The category the list shows (empty until a category is shown).
    const std::string& Category() const { return m_category; }

    // The first selected book: marked read, opened in the reader, whose page is shown.
    void Read();
    // Moves the selected books to `category`; nothing when it is the shown category. A book
    // open in the reader stays open and follows its file.
    void Move(const std::string& category);
    // Inside the recycle bin, deletes the selected books for good; elsewhere moves them
    // into the recycle bin.
    void Delete();
    // Menu 133 at the cursor, its own category greyed.
    void ShowMenu(QWidget* owner);
    // Drops every row.
    void Clear();
    // Nothing is shown any more (the exit).
    void EndShowing() { m_exiting = true; }
    // Commands that took at least this long are told in the popup when they end.
    void SetLongMoveTime(std::chrono::milliseconds t) { m_longMove = t; }

    // The selected books, in row order; the book a row shows.
    std::vector<RecordId> Selected() const { return m_rows.Selected(); }
    RecordId IdAt(int row) const { return m_rows.IdAt(row); }
    int RowOf(const RecordId& id) const { return m_rows.RowOf(id); }

private:
    void OnBookShelved(const tag_BookRecord& book, bool seeding) override;
    void OnBookMoved(const RecordId& id, const tag_BookRecord* book, const std::string& formerFile) override;
    void OnBookDeleted(const RecordId& id) override;
    void OnBookChanged(const RecordId& id) override;
    void OnBooksMoved(int count, const std::string& category, std::chrono::milliseconds took) override;
    void OnFailure(const std::string& text) override;

    void AppendRow(const tag_BookRecord& book, bool titleMarks);
    void Render(int row, const tag_BookRecord& book);
    void RemoveRow(const RecordId& id);
    void CloseInReader(const std::vector<RecordId>& ids);
    CReadWindowDlg* Reader() const { return m_reader ? m_reader() : nullptr; }

    CTaskEngine& m_engine;
    CProgressListCtrl& m_list;
    CListRowIds m_rows;
    QWidget* m_messageParent;
    std::function<CReadWindowDlg*()> m_reader;
    std::function<void()> m_showReader;
    std::string m_category;
    bool m_filtered = false;
    std::chrono::milliseconds m_longMove{1000};
    bool m_exiting = false;
};
