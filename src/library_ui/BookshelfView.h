#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <QObject>

#include "library/ContentMove.h"
#include "library/LibraryRecords.h"
#include "ui/WakeTarget.h"
#include "util/WorkQueue.h"

class CLibrary;
class CProgressListCtrl;
class CReadWindowDlg;
class CTaskEngine;
class QWidget;

// The busy mark of a row whose content is being moved (in the "阅读" column).
inline constexpr const char* kMovingText = "正在转移...";
inline constexpr const char* kMoveNoticeTitle = "图书转移通知";

// The book list (1032) of one shelf category and the book commands: read, move to a
// category, delete into the recycle bin and, inside it, for good.
//
// A move copies, checks and deletes the content on a worker (a book on another disk can
// take long): the row shows kMovingText meanwhile and takes no command; it leaves the
// list once the content and then the record have moved. A failure is told in a message
// box and the row stays; a command that took long is told in the notification popup
// when it has ended.
class CBookshelfView {
public:
    CBookshelfView(CTaskEngine& engine, CLibrary& library, CProgressListCtrl& list, QWidget* messageParent);
    // Finishes a move under way (its record follows); moves not started are dropped.
    ~CBookshelfView();

    // Where a book opens and how its page is shown; both may stay unset (no reader).
    void SetReader(std::function<CReadWindowDlg*()> reader, std::function<void()> showReader);

    // Lists the books of `category` and starts seeding them.
    void Fill(const std::string& category);
    // Start-up: the shelf's books seed until six do; the list is left as it is.
    void SeedAtStart();
    // The category the list shows (empty until a category is shown).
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
    // The exit step: moves not started are dropped (their books stay where they are), the
    // one under way ends and its record follows; nothing is shown any more.
    void FinishMoves();
    // Books whose content is moving.
    int MovesUnderWay() const { return static_cast<int>(m_moving.size()); }
    bool IsMoving(const std::string& id) const { return m_moving.count(id) != 0; }
    // Commands that took at least this long are told in the popup when they end.
    void SetLongMoveTime(std::chrono::milliseconds t) { m_longMove = t; }

    tag_BookItem* ItemAt(int row) const;

private:
    struct MoveCommand;
    void MoveContentOf(const std::string& id, const std::shared_ptr<MoveCommand>& command);
    void BookMoved(const std::string& id, const std::shared_ptr<MoveCommand>& command, bool found,
                   const FileMoveResult& move, const std::string& newFile);
    void EndCommand(const MoveCommand& command);
    // The record of a listed book changed (read, page count, bookmark): its row follows.
    void OnBookChanged(const std::string& id);
    void MarkMoving(const std::string& id, const std::string& readText);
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
    std::map<std::string, std::string> m_moving;  // id -> its "阅读" text under the busy mark
    std::chrono::milliseconds m_longMove{1000};
    bool m_exiting = false;
    int m_bookChangeKey = 0;
    CWakeTarget m_wakeTarget;  // before m_moves: a late wake still finds it
    CWorkQueue m_moves;
};
