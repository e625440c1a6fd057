/*
 * Runs RunTorrentMake on a thread of its own and passes its progress and its result to the owner
 * as posted messages.
 */
#include "share/TorrentMakeWorker.h"

CTorrentMakeWorker::~CTorrentMakeWorker() {
    Cancel();
    Finish();
}

bool CTorrentMakeWorker::Start(const TorrentMakeRequest& request, IMessageTarget* owner, unsigned progressMsg,
                               unsigned doneMsg) {
    // IsRunning stays true until Finish joins, even after doneMsg has arrived, so a new make is
    // refused until then.
    if (IsRunning() || !owner) return false;
    m_cancel = false;
    m_thread = std::thread([this, request, owner, progressMsg, doneMsg] {
        const TorrentMakeResult result = RunTorrentMake(request, &m_cancel, [&](int done, int total) {
            owner->PostMsg(progressMsg, static_cast<std::uintptr_t>(done), total);
        });
        owner->PostMsg(doneMsg, static_cast<std::uintptr_t>(result), 0);
    });
    return true;
}

void CTorrentMakeWorker::Finish() {
    if (m_thread.joinable()) m_thread.join();
}
