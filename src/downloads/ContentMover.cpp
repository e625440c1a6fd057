/*
 * Runs content moves and deletes on a CWorkQueue with one worker, so jobs run in the order they
 * are posted. The constructor posts the staging clean-up first, so it runs before any move. Move
 * and Delete each post a worker job that fills a shared result, plus a follow-up that hands the
 * result to `done` once RunFinished runs on the owner's thread. Content roots are read when a job
 * is posted, not when it runs.
 */
#include "downloads/ContentMover.h"

#include <filesystem>

#include "util/Utf8Path.h"
#include "util/WorkQueue.h"

CContentMover::CContentMover(std::function<void()> wake, std::vector<std::string> keep)
    : m_queue(std::make_unique<CWorkQueue>(std::move(wake), 1, CWorkQueue::AtEnd::FinishQueued)) {
    m_queue->Post(
        [roots = CurrentContentRoots(), keep = std::move(keep)] { RemoveStagingCopies(roots, keep); });
}

CContentMover::~CContentMover() = default;

void CContentMover::Move(const std::string& source, const std::string& targetFolder,
                         std::vector<std::string> reserved, AtExit atExit,
                         std::function<void(const Outcome&)> done) {
    // Shared by the worker job, which fills it, and the follow-up, which reads it.
    auto outcome = std::make_shared<Outcome>();
    m_queue->Post(
        [outcome, source, targetFolder, reserved = std::move(reserved), roots = CurrentContentRoots(),
         exiting = m_exiting, atExit] {
            if (atExit == AtExit::Drop && *exiting) {
                outcome->dropped = true;
                outcome->newPath = source;
                return;
            }
            outcome->result = MoveContent(source, targetFolder, outcome->newPath, reserved, roots);
        },
        [outcome, done = std::move(done)] { done(*outcome); });
}

void CContentMover::Delete(const std::string& content, const std::string& torrent,
                           std::function<void(const std::vector<std::string>& left)> done) {
    namespace fs = std::filesystem;
    auto left = std::make_shared<std::vector<std::string>>();
    m_queue->Post(
        [left, content, torrent, roots = CurrentContentRoots()] {
            if (!content.empty() && !DeleteContent(content, roots) && !IsDeletableContent(content, roots))
                left->push_back(content);
            std::error_code ec;
            // A .torrent is one file: whatever else the record names there stays.
            if (!torrent.empty() && fs::is_regular_file(fs::symlink_status(Utf8Path(torrent), ec))) {
                // symlink_status does not follow links, so a link named as the torrent is neither
                // removed nor listed; an error from remove is ignored.
                if (IsDeletableContent(torrent, roots))
                    fs::remove(Utf8Path(torrent), ec);
                else
                    left->push_back(torrent);
            }
        },
        [left, done = std::move(done)] { done(*left); });
}

void CContentMover::RunFinished() { m_queue->RunFinished(); }
int CContentMover::Pending() const { return m_queue->Pending(); }
void CContentMover::Drain() { m_queue->Drain(); }
