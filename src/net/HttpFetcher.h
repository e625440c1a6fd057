#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "net/WorkerThread.h"
#include "platform/DurableFile.h"

// Notification codes: the low 16 bits of the first message parameter. FETCH_PROGRESS
// carries the percentage received in the high 16 bits; the second parameter is the cookie.
enum FetchCode : unsigned {
    FETCH_FAILED = 0,
    FETCH_DONE = 1,
    FETCH_PROGRESS = 2,
    FETCH_CONNECTED = 3,
};

inline unsigned FetchCodeOf(std::uintptr_t wParam) { return static_cast<unsigned>(wParam & 0xFFFF); }
inline unsigned FetchPercentOf(std::uintptr_t wParam) {
    return static_cast<unsigned>((wParam >> 16) & 0xFFFF);
}

// Bodies larger than this are refused: memory fetches and .torrent files.
inline constexpr std::size_t kFetchMaxBodyDefault = 16u << 20;
// The installer is the one large download.
inline constexpr std::size_t kFetchMaxBodyInstaller = 512u << 20;
// Throttled progress: a notification once the percentage has grown by a whole point or
// this long after the previous one, whichever comes first.
inline constexpr std::chrono::milliseconds kFetchProgressInterval{100};
// A fetch that receives no byte for this long fails: a server that accepts and then sends
// nothing must not keep the worker (and everything waiting for it) forever.
inline constexpr std::chrono::seconds kFetchStallLimit{30};

// Downloads one HTTP resource at a time on a worker thread, into memory or into a file,
// reporting FETCH_CONNECTED, one FETCH_PROGRESS per chunk of at most 1024 bytes (or
// throttled, see SetThrottledProgress), then FETCH_DONE; or FETCH_FAILED as the last
// notification of a failed or stopped fetch. A file target is streamed to a temporary
// file beside it, so a large body never sits in memory.
class CHttpFetcher : public CWorkerThread {
public:
    explicit CHttpFetcher(const std::string& agent = {});
    ~CHttpFetcher() override;

    // Starts a fetch; dropped without any notification while the previous one still runs.
    // `targetFile` empty keeps the body in memory; a file target is written as it arrives
    // to a temporary file and renamed over the target only when the fetch succeeded (a
    // body shorter than its declared length is a failure).
    void Fetch(IMessageTarget* owner, unsigned ownerMessage, const std::string& url,
               const std::string& targetFile, std::uint32_t startOffset, std::intptr_t cookie);

    void Abort() override;

    void SetMaxBodySize(std::size_t bytes) { m_maxBody = bytes; }
    // Applies from the next fetch on; whole seconds, at least one.
    void SetStallLimit(std::chrono::seconds limit) {
        m_stallLimit = std::max(limit, std::chrono::seconds(1));
    }
    // For a large body whose owner only shows a percentage: FETCH_PROGRESS once the
    // percentage has grown by a whole point or kFetchProgressInterval after the previous
    // one, and once at the end, instead of after every chunk.
    void SetThrottledProgress(bool throttled) { m_throttled = throttled; }

    // Valid after FETCH_DONE of an in-memory fetch until the next fetch reaches
    // FETCH_CONNECTED: the body, NUL-terminated. After a fetch into a file it is empty
    // and GetBodySize tells how many bytes the file received.
    const char* GetBuffer() const { return m_buffer.empty() ? nullptr : m_buffer.data(); }
    std::size_t GetBodySize() const { return m_received; }
    std::string GetBodyText() const { return std::string(m_buffer.empty() ? "" : m_buffer.data()); }
    unsigned GetStatusCode() const { return m_status; }
    // The declared length; 0 when the server sent none.
    std::uint64_t GetContentLength() const { return m_contentLength; }
    // Last-Modified as a calendar time; 0 when absent.
    std::time_t GetLastModified() const { return m_lastModified; }

private:
    static void WorkerProc(CWorkerThread* self);
    void Run();
    bool Transfer();
    bool WriteOut();
    void AcceptHeader(void* easy);
    void NotifyProgressUpTo(std::size_t received);
    void NotifyThrottled(std::size_t received, bool atEnd = false);
    unsigned PercentOf(std::size_t received) const;
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);

    std::string m_agent;
    void* m_multi = nullptr;  // CURLM*, lives as long as the object so Abort can wake it
    void* m_easy = nullptr;   // CURL* of the running transfer, for the header callback
    std::atomic<bool> m_abort{false};
    std::size_t m_maxBody = kFetchMaxBodyDefault;
    std::chrono::seconds m_stallLimit = kFetchStallLimit;
    bool m_throttled = false;

    std::string m_url;
    std::string m_target;
    std::uint32_t m_startOffset = 0;

    // Worker-side state of the current fetch.
    unsigned m_status = 0;
    std::uint64_t m_contentLength = 0;
    bool m_lengthKnown = false;
    std::time_t m_lastModified = 0;
    bool m_connected = false;
    bool m_refused = false;
    std::vector<char> m_buffer;
    std::size_t m_received = 0;
    std::size_t m_notified = 0;
    qv::platform::CDurableFile m_file;
    unsigned m_lastPercent = 0;
    std::chrono::steady_clock::time_point m_lastProgress;
    std::string m_headerLength;
    std::string m_headerModified;
    bool m_headerLocation = false;
};
