/*
 * Keeps a list control in step with the engine's shelf books for one category. Fill chooses the
 * category and loads its rows. Afterwards the engine's listener events add, re-render or drop
 * single rows. Rows are found through m_rows by RecordId rather than by position. Reading, moving
 * and deleting act on the selected ids through the engine. The reader window is reached only
 * through the callbacks given to SetReader.
 */
#include "library_ui/BookshelfView.h"

#include "library/LibraryPaths.h"
#include "library_ui/ListSetup.h"
#include "reader/ReadWindowDlg.h"
#include "ui/AppMessageBox.h"
#include "ui/PopupMenu.h"
#include "ui/ProgressListCtrl.h"
#include "update/NotifyWnd.h"

namespace {

// Only exactly "1" counts as read; an empty or other value shows the unread label.
std::string ReadText(const std::string& read) { return read == "1" ? "已读" : "未读"; }

}  // namespace

CBookshelfView::CBookshelfView(CTaskEngine& engine, CProgressListCtrl& list, QWidget* messageParent)
    : m_engine(engine), m_list(list), m_rows(list), m_messageParent(messageParent) {
    // Registered for the view's whole life and removed in the destructor, so the engine must
    // outlive the view.
    m_engine.AddListener(this);
}

CBookshelfView::~CBookshelfView() { m_engine.RemoveListener(this); }

void CBookshelfView::SetReader(std::function<CReadWindowDlg*()> reader, std::function<void()> showReader) {
    m_reader = std::move(reader);
    m_showReader = std::move(showReader);
}

void CBookshelfView::AppendRow(const tag_BookRecord& book, bool titleMarks) {
    // Inserting at the current count appends the row; the date fills the first column.
    const int row = m_list.InsertItem(m_list.GetItemCount(), book.date);
    m_list.SetItemText(row, BookCol::kName, titleMarks ? "《" + book.bookName + "》" : book.bookName);
    m_list.SetItemText(row, BookCol::kAuthor, book.author);
    // The row is tagged before Render so that later events can find it by id.
    m_rows.Tag(row, RecordId(book.id));
    Render(row, book);
}

void CBookshelfView::Render(int row, const tag_BookRecord& book) {
    m_list.SetItemText(row, BookCol::kPages, book.pn);
    m_list.SetItemText(row, BookCol::kBookmark, book.bookmark.empty() ? "" : "√");
    m_list.SetItemText(row, BookCol::kRead,
                       m_engine.IsBookBusy(RecordId(book.id)) ? kMovingText : ReadText(book.read));
}

void CBookshelfView::RemoveRow(const RecordId& id) {
    const int row = m_rows.RowOf(id);
    // The id is forgotten even when it has no row; RowOf gives a negative row for an unknown id.
    m_rows.Forget(id);
    if (row >= 0) m_list.DeleteItem(row);
}

void CBookshelfView::Fill(const std::string& category) {
    // Redraw is off while all rows are replaced, so a large shelf is painted once.
    m_list.SetRedraw(false);
    m_list.DeleteAllItems();
    m_rows.Clear();
    m_filtered = true;
    m_category = category;
    m_engine.ForEachBook(category, [this](const tag_BookRecord& book) { AppendRow(book, true); });
    m_list.SetRedraw(true);
}

void CBookshelfView::Clear() {
    m_rows.Clear();
    m_list.DeleteAllItems();
}

void CBookshelfView::OnBookShelved(const tag_BookRecord& book, bool) {
    // Only a list showing the book's own category takes it; any other is refilled before
    // it is shown again.
    if (m_filtered && book.type == m_category && m_rows.RowOf(RecordId(book.id)) < 0) AppendRow(book, false);
}

void CBookshelfView::OnBookMoved(const RecordId& id, const tag_BookRecord* book,
                                 const std::string& formerFile) {
    // The reader is told of the new path before the row is handled, whether or not this list keeps
    // the row.
    if (CReadWindowDlg* reader = Reader(); reader && book) reader->FollowMove(formerFile, book->file);
    // A null book means the record is gone; a book now in another category leaves this list as
    // well.
    if (!book || book->type != m_category) {
        RemoveRow(id);
    } else if (m_filtered && m_rows.RowOf(id) < 0) {
        AppendRow(*book, true);
    }
}

void CBookshelfView::OnBookDeleted(const RecordId& id) { RemoveRow(id); }

void CBookshelfView::OnBookChanged(const RecordId& id) {
    const int row = m_rows.RowOf(id);
    if (row < 0) return;
    // If the record has gone in the meantime, the row is left as it is.
    if (const std::optional<tag_BookRecord> book = m_engine.Book(id)) Render(row, *book);
}

void CBookshelfView::OnBooksMoved(int count, const std::string& category, std::chrono::milliseconds took) {
    // A move that took long may have been left to run while the user did something else.
    if (m_exiting || took < m_longMove) return;
    const std::string text = "已将 " + std::to_string(count) + " 本图书转移到“" + category + "”。";
    TheNotifyWnd().ShowNotice(nullptr, 0, kMoveNoticeTitle, text.c_str(), nullptr);
}

void CBookshelfView::OnFailure(const std::string&) {
    // The task list's view shows the engine's failures; one message box is enough.
}

void CBookshelfView::Read() {
    // Only the first selected book is opened; if the engine returns no file, nothing happens.
    const std::vector<RecordId> selected = m_rows.Selected();
    if (selected.empty()) return;
    const RecordId& id = selected.front();
    const std::optional<std::string> file = m_engine.ReadBook(id);
    if (!file) return;
    if (CReadWindowDlg* reader = Reader()) reader->OpenBook(*file, id.str());
    if (m_showReader) m_showReader();
}

void CBookshelfView::CloseInReader(const std::vector<RecordId>& ids) {
    CReadWindowDlg* reader = Reader();
    if (!reader) return;
    for (const RecordId& id : ids)
        if (!m_engine.IsBookBusy(id))
            if (const std::optional<tag_BookRecord> book = m_engine.Book(id)) reader->CloseIfOpen(book->file);
}

void CBookshelfView::Move(const std::string& category) {
    // Moving into the category already shown does nothing.
    if (category == m_category) return;
    m_engine.MoveBooks(m_rows.Selected(), category);
}

void CBookshelfView::Delete() {
    const std::vector<RecordId> ids = m_rows.Selected();
    // Books are closed in the reader before the engine is asked to delete them, while their
    // records can still name their files.
    CloseInReader(ids);
    m_engine.DeleteBooks(ids);
}

void CBookshelfView::ShowMenu(QWidget* owner) {
    // The current category is passed along with the ten categories.
    ShowCategoryPopupMenu(133, owner, TenCategories(), m_category);
}
