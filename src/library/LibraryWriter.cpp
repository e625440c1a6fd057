#include "library/LibraryWriter.h"

#include <utility>

#include "library/Library.h"
#include "util/FileSystem.h"
#include "util/WorkQueue.h"

namespace {
// Three: one snapshot may be being written and another waiting when a save comes.
constexpr std::size_t kKeptRooms = 3;
}  // namespace

CLibraryWriter::CLibraryWriter(CLibrary& library, std::function<void()> wake)
    : m_library(library),
      m_worker(std::make_unique<CWorkQueue>(std::move(wake), 1, CWorkQueue::AtEnd::FinishQueued)) {}

CLibraryWriter::~CLibraryWriter() { m_worker.reset(); }

void CLibraryWriter::Write(const std::string& path, std::string text) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_queued) Keep(std::move(m_latest.text));  // replaced before it was written
        m_latest = Snapshot{path, std::move(text)};
        if (m_queued) return;  // the job waiting will write this one
        m_queued = true;
    }
    m_worker->Post([this] { WriteLatest(); },
                   [this] {
                       std::vector<Result> results;
                       {
                           std::lock_guard<std::mutex> lock(m_mutex);
                           results.swap(m_results);
                       }
                       for (const Result& r : results) m_library.ReportSave(r.path, r.hr);
                   });
}

void CLibraryWriter::WriteLatest() {
    Snapshot s;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        s = std::move(m_latest);
        m_queued = false;
    }
    // The rewritten file keeps the permissions the user gave the old one.
    const unsigned mode = ModeForRewrite(s.path, qv::platform::kPrivateFileMode);
    const qv::HResult hr = WriteFileAtomic(s.path, s.text, mode);
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_writes;
    m_results.push_back(Result{std::move(s.path), hr});
    Keep(std::move(s.text));
}

void CLibraryWriter::Keep(std::string text) {
    if (m_spares.size() >= kKeptRooms) return;
    text.clear();
    m_spares.push_back(std::move(text));
}

void CLibraryWriter::ReadyRoom(std::size_t bytes) {
    m_worker->Post([this, bytes] {
        // As many as are kept: saves may come while others wait or are being written.
        // Their pages are mapped here, not on the window's thread.
        for (std::size_t i = 0; i < kKeptRooms; ++i) {
            std::string room(bytes, '\0');
            std::lock_guard<std::mutex> lock(m_mutex);
            Keep(std::move(room));
        }
    });
}

std::string CLibraryWriter::TakeBuffer() {
    std::string room;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_spares.empty()) {
        room.swap(m_spares.back());
        m_spares.pop_back();
    }
    return room;
}

void CLibraryWriter::Flush() { m_worker->Drain(); }

void CLibraryWriter::OnWritesFinished() { m_worker->RunFinished(); }

int CLibraryWriter::WriteCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_writes;
}
