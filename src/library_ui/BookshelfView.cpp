#include "library_ui/BookshelfView.h"

#include <chrono>
#include <memory>
#include <vector>

#include "downloads/TaskEngine.h"
#include "library/Library.h"
#include "library/LibraryPaths.h"
#include "library_ui/ListSetup.h"
#include "reader/ReadWindowDlg.h"
#include "ui/AppMessageBox.h"
#include "ui/PopupMenu.h"
#include "ui/ProgressListCtrl.h"
#include "update/NotifyWnd.h"

namespace {

std::string ReadText(const std::string& read) { return read == "1" ? "已读" : "未读"; }

}  // namespace

// One move command: its books still under way, and its failures, shown together once
// its last book is done.
struct CBookshelfView::MoveCommand {
    std::string category;
    int pending = 0;
    int moved = 0;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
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

CBookshelfView::CBookshelfView(CTaskEngine& engine, CLibrary& library, CProgressListCtrl& list,
                               QWidget* messageParent)
    : m_engine(engine),
      m_library(library),
      m_list(list),
      m_messageParent(messageParent),
      m_wakeTarget([this] { m_moves.RunFinished(); }),
      m_moves([this] { m_wakeTarget.Wake(); }) {
    m_bookChangeKey = m_library.AddBookChangeHandler([this](const std::string& id) { OnBookChanged(id); });
}

CBookshelfView::~CBookshelfView() {
    m_library.RemoveBookChangeHandler(m_bookChangeKey);
    FinishMoves();
}

void CBookshelfView::FinishMoves() {
    m_exiting = true;
    m_moves.DropQueued();
    m_moves.Drain();
}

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
    m_list.SetItemText(row, BookCol::kRead, ReadText(book.read));
    m_list.SetItemData(row, reinterpret_cast<std::uintptr_t>(item));
    if (IsMoving(book.id)) MarkMoving(book.id, ReadText(book.read));
}

void CBookshelfView::MarkMoving(const std::string& id, const std::string& readText) {
    m_moving[id] = readText;
    if (const int row = FindRow(id); row >= 0) m_list.SetItemText(row, BookCol::kRead, kMovingText);
}

void CBookshelfView::Fill(const std::string& category) {
    m_list.SetRedraw(false);
    m_list.DeleteAllItems();
    m_engine.FreeIdleBookItems();
    m_filtered = true;
    m_category = category;
    ForEachBookRecord(m_library.Document(), [&](const tag_BookRecord& book) {
        if (book.type != category) return true;
        auto item = std::make_unique<tag_BookItem>(MakeBookItem(book));
        // A book whose content is moving is listed but not shared.
        if (!IsMoving(book.id)) m_engine.StartSeeding(*item);
        AppendRow(book, m_engine.AddBookItem(std::move(item)), true);
        return true;
    });
    m_list.SetRedraw(true);
}

void CBookshelfView::SeedAtStart() {
    m_engine.SeedShelf([this](const std::string& id) { return IsMoving(id); });
}

void CBookshelfView::OnBookShelved(const tag_BookRecord& book, tag_BookItem* item) {
    // Only a list showing the book's own category takes it; any other is refilled before
    // it is shown again.
    if (m_filtered && book.type == m_category) AppendRow(book, item, false);
}

void CBookshelfView::Clear() { m_list.DeleteAllItems(); }

void CBookshelfView::OnBookChanged(const std::string& id) {
    const int row = FindRow(id);
    if (row < 0) return;
    std::string pages, bookmark, read;
    m_library.GetBookAttribute(id, "pn", pages);
    m_library.GetBookAttribute(id, "bookmark", bookmark);
    m_library.GetBookAttribute(id, "read", read);
    m_list.SetItemText(row, BookCol::kPages, pages);
    m_list.SetItemText(row, BookCol::kBookmark, bookmark.empty() ? "" : "√");
    // A moving book keeps its busy mark; the text under it is what comes back.
    if (const auto moving = m_moving.find(id); moving != m_moving.end())
        moving->second = ReadText(read);
    else
        m_list.SetItemText(row, BookCol::kRead, ReadText(read));
}

void CBookshelfView::Read() {
    const std::vector<int> selected = m_list.GetSelectedItems();
    if (selected.empty()) return;
    const tag_BookItem* item = ItemAt(selected.front());
    if (!item || IsMoving(item->id)) return;
    m_library.MarkBookRead(item->id);
    if (CReadWindowDlg* reader = m_reader ? m_reader() : nullptr) reader->OpenBook(item->file, item->id);
    if (m_showReader) m_showReader();
}

void CBookshelfView::Move(const std::string& category) {
    if (category == m_category) return;
    auto command = std::make_shared<MoveCommand>();
    command->category = category;
    // Taken before any row goes: a book without a downloader moves (and leaves) at once.
    std::vector<tag_BookItem*> items;
    for (int row : m_list.GetSelectedItems()) {
        tag_BookItem* item = ItemAt(row);
        if (item && !IsMoving(item->id)) items.push_back(item);
    }
    command->pending = static_cast<int>(items.size());
    for (tag_BookItem* item : items)
        MarkMoving(item->id, m_list.GetItemText(FindRow(item->id), BookCol::kRead));
    for (tag_BookItem* item : items) {
        if (CReadWindowDlg* reader = m_reader ? m_reader() : nullptr) reader->CloseIfOpen(item->file);
        // The content moves only once the kernel has let go of it.
        m_engine.StopSeeding(*item, false, [this, command, id = item->id] { MoveContentOf(id, command); });
    }
}

void CBookshelfView::MoveContentOf(const std::string& id, const std::shared_ptr<MoveCommand>& command) {
    std::string file, targetFolder;
    std::vector<std::string> reserved;
    if (!m_library.GetBookMove(id, command->category, file, targetFolder, reserved)) {
        BookMoved(id, command, false, {}, {});
        return;
    }
    if (file.empty()) {
        BookMoved(id, command, true, {}, file);
        return;
    }
    struct Outcome {
        FileMoveResult move;
        std::string newFile;
    };
    auto outcome = std::make_shared<Outcome>();
    m_moves.Post(
        [outcome, file, targetFolder, reserved = std::move(reserved)] {
            outcome->move = MoveContent(file, targetFolder, outcome->newFile, reserved);
        },
        [this, id, command, outcome] { BookMoved(id, command, true, outcome->move, outcome->newFile); });
}

void CBookshelfView::BookMoved(const std::string& id, const std::shared_ptr<MoveCommand>& command, bool found,
                               const FileMoveResult& move, const std::string& newFile) {
    const auto moving = m_moving.find(id);
    const std::string readText = moving != m_moving.end() ? moving->second : std::string();
    if (moving != m_moving.end()) m_moving.erase(moving);
    const int row = FindRow(id);
    tag_BookItem moved;
    if (found && !move.ok()) {
        command->Add(move.message);  // the book stays, with its row
        m_library.FinishBookMove(id, command->category, move, newFile, moved);
        if (row >= 0) {
            m_list.SetItemText(row, BookCol::kRead, readText);
            if (tag_BookItem* item = ItemAt(row); item && !moved.file.empty()) item->file = moved.file;
        }
    } else {
        if (found && m_library.FinishBookMove(id, command->category, move, newFile, moved)) ++command->moved;
        if (row >= 0) {
            tag_BookItem* item = ItemAt(row);
            m_list.DeleteItem(row);
            m_engine.FreeBookItem(item);
        }
    }
    if (--command->pending == 0) EndCommand(*command);
}

void CBookshelfView::EndCommand(const MoveCommand& command) {
    if (m_exiting) return;
    if (!command.failures.empty()) {
        AppMessageBox(m_messageParent, command.Text());
        return;
    }
    // A move that took long may have been left to run while the user did something else.
    if (command.moved > 0 && std::chrono::steady_clock::now() - command.started >= m_longMove) {
        const std::string text =
            "已将 " + std::to_string(command.moved) + " 本图书转移到“" + command.category + "”。";
        TheNotifyWnd().ShowNotice(nullptr, 0, kMoveNoticeTitle, text.c_str(), nullptr);
    }
}

void CBookshelfView::Delete() {
    if (m_category != kRecycleBin) {
        Move(kRecycleBin);
        return;
    }
    std::vector<tag_BookItem*> items;
    for (int row : m_list.GetSelectedItems()) {
        tag_BookItem* item = ItemAt(row);
        if (item && !IsMoving(item->id)) items.push_back(item);
    }
    // Books whose files were left alone (outside the download folder) are told together
    // once the command has ended.
    struct DeleteCommand {
        int pending = 0;
        std::string notices;
    };
    auto command = std::make_shared<DeleteCommand>();
    command->pending = static_cast<int>(items.size());
    for (tag_BookItem* item : items) {
        if (CReadWindowDlg* reader = m_reader ? m_reader() : nullptr) reader->CloseIfOpen(item->file);
        // The kernel deletes nothing itself: the files go through DeleteBookRecord, which
        // deletes only inside the download folder.
        m_engine.StopSeeding(*item, false, [this, command, id = item->id] {
            std::string notice;
            m_library.DeleteBookRecord(id, &notice);
            if (!notice.empty()) command->notices += (command->notices.empty() ? "" : "\r\n") + notice;
            if (const int at = FindRow(id); at >= 0) {
                tag_BookItem* gone = ItemAt(at);
                m_list.DeleteItem(at);
                m_engine.FreeBookItem(gone);
            }
            if (--command->pending == 0 && !command->notices.empty() && !m_exiting)
                AppMessageBox(m_messageParent, command->notices);
        });
    }
}

void CBookshelfView::ShowMenu(QWidget* owner) {
    ShowCategoryPopupMenu(133, owner, TenCategories(), m_category);
}
