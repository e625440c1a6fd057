#include "library_ui/BookshelfView.h"

#include <memory>
#include <vector>

#include "library/Library.h"
#include "library/LibraryPaths.h"
#include "library_ui/ListSetup.h"
#include "library_ui/TaskEngine.h"
#include "reader/ReadWindowDlg.h"
#include "ui/AppMessageBox.h"
#include "ui/PopupMenu.h"
#include "ui/ProgressListCtrl.h"

namespace {

// Failures of one command, shown together once its last book is done.
struct CommandReport {
    int pending = 0;
    std::vector<std::string> failures;
    void Add(const std::string& f) {
        for (const std::string& known : failures)
            if (known == f) return;
        failures.push_back(f);
    }
    std::string Text() const {
        std::string text;
        for (const std::string& f : failures) text += (text.empty() ? "" : "\r\n") + f;
        return text;
    }
};

}  // namespace

CBookshelfView::CBookshelfView(CTaskEngine& engine, CLibrary& library, CProgressListCtrl& list,
                               QWidget* messageParent)
    : m_engine(engine), m_library(library), m_list(list), m_messageParent(messageParent) {}

void CBookshelfView::SetReader(std::function<CReadWindowDlg*()> reader, std::function<void()> showReader) {
    m_reader = std::move(reader);
    m_showReader = std::move(showReader);
}

tag_BookItem* CBookshelfView::ItemAt(int row) const {
    return reinterpret_cast<tag_BookItem*>(m_list.GetItemData(row));
}

int CBookshelfView::FindRow(const std::string& id) const {
    for (int row = 0; row < m_list.GetItemCount(); ++row) {
        const tag_BookItem* item = ItemAt(row);
        if (item && item->id == id) return row;
    }
    return -1;
}

void CBookshelfView::AppendRow(const tag_BookRecord& book, tag_BookItem* item, bool titleMarks) {
    const int row = m_list.InsertItem(m_list.GetItemCount(), book.date);
    m_list.SetItemText(row, BookCol::kName, titleMarks ? "《" + book.bookName + "》" : book.bookName);
    m_list.SetItemText(row, BookCol::kAuthor, book.author);
    m_list.SetItemText(row, BookCol::kPages, book.pn);
    m_list.SetItemText(row, BookCol::kBookmark, book.bookmark.empty() ? "" : "√");
    m_list.SetItemText(row, BookCol::kRead, book.read == "1" ? "已读" : "未读");
    m_list.SetItemData(row, reinterpret_cast<std::uintptr_t>(item));
}

void CBookshelfView::Fill(const std::optional<std::string>& category) {
    m_list.DeleteAllItems();
    m_engine.FreeIdleBookItems();
    m_filtered = category.has_value();
    m_category = category.value_or(std::string());
    for (const tag_BookRecord& book : ReadBookRecords(m_library.Document())) {
        if (category && book.type != *category) continue;
        if (!category && m_engine.SharingCount() >= CTaskEngine::kSeedLimit) break;
        auto item = std::make_unique<tag_BookItem>(MakeBookItem(book));
        m_engine.StartSeeding(*item);
        AppendRow(book, m_engine.AddBookItem(std::move(item)), true);
    }
}

void CBookshelfView::OnBookShelved(const tag_BookRecord& book, tag_BookItem* item) {
    // Only a list showing the book's own category takes it; any other is refilled before
    // it is shown again.
    if (m_filtered && book.type == m_category) AppendRow(book, item, false);
}

void CBookshelfView::Clear() { m_list.DeleteAllItems(); }

void CBookshelfView::Read() {
    const std::vector<int> selected = m_list.GetSelectedItems();
    if (selected.empty()) return;
    const tag_BookItem* item = ItemAt(selected.front());
    if (!item) return;
    m_library.MarkBookRead(item->id);
    if (CReadWindowDlg* reader = m_reader ? m_reader() : nullptr) reader->OpenBook(item->file, item->id);
    if (m_showReader) m_showReader();
}

void CBookshelfView::Move(const std::string& category) {
    if (category == m_category) return;
    auto report = std::make_shared<CommandReport>();
    const std::vector<int> rows = m_list.GetSelectedItems();
    report->pending = static_cast<int>(rows.size());
    auto finish = [this, report, category](const std::string& id) {
        tag_BookItem moved;
        FileMoveResult move;
        const int done = m_library.MoveBookRecord(id, category, moved, &move);
        if (done == 0 && !move.ok()) {
            report->Add(move.message);  // nothing changed: the row stays
        } else if (const int row = FindRow(id); row >= 0) {
            tag_BookItem* item = ItemAt(row);
            m_list.DeleteItem(row);
            m_engine.FreeBookItem(item);
        }
        if (--report->pending == 0 && !report->failures.empty())
            AppMessageBox(m_messageParent, report->Text());
    };
    // Taken before any row goes: a book without a downloader moves (and leaves) at once.
    std::vector<tag_BookItem*> items;
    for (int row : rows) items.push_back(ItemAt(row));
    for (tag_BookItem* item : items) {
        if (!item) {
            --report->pending;
            continue;
        }
        if (CReadWindowDlg* reader = m_reader ? m_reader() : nullptr) reader->CloseIfOpen(item->file);
        // The content moves only once the kernel has let go of it.
        m_engine.StopSeeding(*item, false, [finish, id = item->id] { finish(id); });
    }
}

void CBookshelfView::Delete() {
    if (m_category != kRecycleBin) {
        Move(kRecycleBin);
        return;
    }
    std::vector<tag_BookItem*> items;
    for (int row : m_list.GetSelectedItems()) items.push_back(ItemAt(row));
    for (tag_BookItem* item : items) {
        if (!item) continue;
        if (CReadWindowDlg* reader = m_reader ? m_reader() : nullptr) reader->CloseIfOpen(item->file);
        m_engine.StopSeeding(*item, true, [this, id = item->id] {
            m_library.DeleteBookRecord(id);
            if (const int at = FindRow(id); at >= 0) {
                tag_BookItem* gone = ItemAt(at);
                m_list.DeleteItem(at);
                m_engine.FreeBookItem(gone);
            }
        });
    }
}

void CBookshelfView::ShowMenu(QWidget* owner) {
    ShowCategoryPopupMenu(133, owner, TenCategories(), m_category);
}
