#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "util/ResultCodes.h"

class CLibrary;
class CWorkQueue;

// Where a library's saves go. Without one the file is written at once, on the caller's
// thread; with one the caller hands over the file's whole text (a snapshot) and the result
// comes back later on the caller's thread, through CLibrary::ReportSave.
class ILibraryWriter {
public:
    virtual ~ILibraryWriter() = default;
    virtual void Write(const std::string& path, std::string text) = 0;
    // Waits for every write handed over and reports their results.
    virtual void Flush() = 0;
    // An empty text with the room of one already written, for the next snapshot: a text
    // of megabytes printed into fresh memory costs a page fault for every 4 KiB of it.
    virtual std::string TakeBuffer() { return {}; }
    // Readies room of `bytes` for a later TakeBuffer, off the caller's thread if it can.
    virtual void ReadyRoom(std::size_t /*bytes*/) {}
};

// Library writes off the window's thread: one worker writes each snapshot as the crash-safe
// file (temporary file and rename, the old permissions kept). Writes keep their order, and
// a snapshot still waiting when a newer one comes is replaced by it: a burst of changes
// costs one or two writes. `wake` is called on the worker once a write is done; it must
// only arrange for OnWritesFinished to run on the library's thread.
class CLibraryWriter : public ILibraryWriter {
public:
    CLibraryWriter(CLibrary& library, std::function<void()> wake);
    // Finishes what was handed over; its results are no longer reported.
    ~CLibraryWriter() override;
    CLibraryWriter(const CLibraryWriter&) = delete;
    CLibraryWriter& operator=(const CLibraryWriter&) = delete;

    void Write(const std::string& path, std::string text) override;
    void Flush() override;
    std::string TakeBuffer() override;
    void ReadyRoom(std::size_t bytes) override;
    void OnWritesFinished();
    // Files actually written so far (coalesced snapshots are not counted).
    int WriteCount() const;

private:
    struct Snapshot {
        std::string path;
        std::string text;
    };
    struct Result {
        std::string path;
        qv::HResult hr;
    };
    void WriteLatest();
    // Under m_mutex: keeps the room of `text` for a later snapshot.
    void Keep(std::string text);

    CLibrary& m_library;
    mutable std::mutex m_mutex;
    Snapshot m_latest;
    bool m_queued = false;  // a job is posted that has not taken m_latest yet
    std::vector<Result> m_results;
    std::vector<std::string> m_spares;  // the room of snapshots written or replaced
    int m_writes = 0;
    std::unique_ptr<CWorkQueue> m_worker;
};
