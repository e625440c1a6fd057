#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/ContentMove.h"

class CWorkQueue;

// The one mover: every move of a task's or book's content (shelf moves, deletes into the
// recycle bin and back out, deletes for good) runs on its one worker, in the order given,
// so that no two moves into one folder race for a name. Each job takes the download root
// with it, read on the owner's thread when the job is given: the worker never reads the
// settings. Its first job deletes the staging copies of moves a killed program left.
class CContentMover {
public:
    // `wake` as for CWorkQueue: called on the worker, it must only post to the owner, who
    // then calls RunFinished on its own thread. `keep`: staging names a record points at.
    CContentMover(std::function<void()> wake, std::vector<std::string> keep);
    // Finishes the job under way and every job given (a move is never left half done).
    ~CContentMover();
    CContentMover(const CContentMover&) = delete;
    CContentMover& operator=(const CContentMover&) = delete;

    struct Outcome {
        FileMoveResult result;
        std::string newPath;   // where the content now lies
        bool dropped = false;  // not begun before the exit: nothing was touched
    };
    // What a move not yet begun does at the exit: a book's move is dropped (the book stays
    // where it is, its record with it); a deleted task's still reaches the recycle bin.
    enum class AtExit { Drop, Finish };
    // MoveContent of `source` into `targetFolder`, never onto a name in `reserved`.
    void Move(const std::string& source, const std::string& targetFolder, std::vector<std::string> reserved,
              AtExit atExit, std::function<void(const Outcome&)> done);
    // Deletes a book for good: its content (DeleteContent) and its .torrent file, either
    // may be empty; `done` gets those that were left alone because they are not inside the
    // download root.
    void Delete(const std::string& content, const std::string& torrent,
                std::function<void(const std::vector<std::string>& left)> done);

    // On the owner's thread, after `wake`.
    void RunFinished();
    // Jobs given and not yet reported.
    int Pending() const;
    // Waits for every job given, running what follows each.
    void Drain();
    // The exit: moves not begun that may be dropped are.
    void Exiting() { *m_exiting = true; }

private:
    std::shared_ptr<std::atomic<bool>> m_exiting = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<CWorkQueue> m_queue;
};
