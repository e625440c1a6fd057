/*
 * Downloads one URL on a worker thread with libcurl's multi interface, into a file or into memory,
 * and posts connected, progress, done or failed messages to the owner. Fetch stores the request
 * and resumes the worker. Run calls Transfer, which drives the multi loop while the header and
 * body callbacks fill the shared fields, and then WriteOut commits the file. The header callback
 * decides at the blank line ending each header block whether to accept the answer. Abort can end
 * the transfer from another thread by setting m_abort and waking the poll.
 */
#include "net/HttpFetcher.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "net/CurlGlobal.h"
#include "util/AsciiCase.h"
#include "util/FileSystem.h"
#include "util/Log.h"

namespace {

// Without throttling, progress is reported in steps of this many bytes.
constexpr std::size_t kChunk = 1024;
// The URL and the target path are cut to this many characters.
constexpr std::size_t kMaxUrl = 1023;

// Takes the text after the first colon, without surrounding blanks and the line end; e.g.
// "Content-Length:  512\r\n" gives "512", and a value of only blanks gives an empty string.
std::string HeaderValue(const std::string& line) {
    std::string v = line.substr(line.find(':') + 1);
    const auto first = v.find_first_not_of(" \t");
    const auto last = v.find_last_not_of(" \t\r\n");
    return first == std::string::npos ? std::string() : v.substr(first, last - first + 1);
}

}  // namespace

CHttpFetcher::CHttpFetcher(const std::string& agent) : m_agent(agent) {
    EnsureCurlGlobalInit();
    m_multi = curl_multi_init();
}

CHttpFetcher::~CHttpFetcher() {
    Join();
    if (m_multi) curl_multi_cleanup(static_cast<CURLM*>(m_multi));
}

void CHttpFetcher::Fetch(IMessageTarget* owner, unsigned ownerMessage, const std::string& url,
                         const std::string& targetFile, std::uint32_t startOffset, std::intptr_t cookie) {
    // When Start refuses, the call returns without storing the request.
    if (!Start(owner, ownerMessage, &CHttpFetcher::WorkerProc, cookie)) return;
    m_url = url.substr(0, kMaxUrl);
    m_target = targetFile.substr(0, kMaxUrl);
    m_startOffset = startOffset;
    m_status = 0;
    m_contentLength = 0;
    // An abort left over from the previous fetch is cleared here.
    m_abort = false;
    // Every request field is set before Resume lets the worker go on.
    Resume();
}

void CHttpFetcher::Abort() {
    m_abort = true;
    // Wakes a curl_multi_poll wait so the loop sees m_abort without waiting out its one-second
    // timeout.
    if (m_multi) curl_multi_wakeup(static_cast<CURLM*>(m_multi));
}

void CHttpFetcher::WorkerProc(CWorkerThread* self) { static_cast<CHttpFetcher*>(self)->Run(); }

void CHttpFetcher::Run() {
    // WriteOut runs only after a successful transfer.
    const bool ok = Transfer() && WriteOut();
    m_file.Discard();  // what a failed fetch wrote goes; the target stays as it was
    NotifyLast(ok ? FETCH_DONE : FETCH_FAILED);
}

bool CHttpFetcher::Transfer() {
    // The per-transfer state is reset before the early returns, so a failed start keeps nothing
    // from an earlier fetch.
    m_lengthKnown = false;
    m_lastModified = 0;
    m_connected = false;
    m_refused = false;
    m_received = 0;
    m_notified = 0;
    m_headerLength.clear();
    m_headerModified.clear();
    if (!m_multi || m_abort) return false;

    CurlEasy easy(curl_easy_init());
    if (!easy) return false;
    CURL* e = easy.get();
    // Asks for the body from m_startOffset onward; e.g. offset 4096 sends "Range: bytes=4096-".
    const std::string range = "Range: bytes=" + std::to_string(m_startOffset) + "-";
    curl_slist* list = curl_slist_append(nullptr, range.c_str());
    list = curl_slist_append(list, "Cache-Control: no-cache");
    list = curl_slist_append(list, "Pragma: no-cache");
    // The list is owned from here, so it is freed on every return below.
    CurlSlist headers(list);

    curl_easy_setopt(e, CURLOPT_URL, m_url.c_str());
    if (!m_agent.empty()) curl_easy_setopt(e, CURLOPT_USERAGENT, m_agent.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
    SetWebOnlyTransfer(e);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, 30L);
    // curl ends a transfer that runs slower than one byte per second for m_stallLimit seconds.
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(m_stallLimit.count()));
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &CHttpFetcher::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &CHttpFetcher::OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, this);

    // The header callback reads the handle through m_easy to get the response code.
    m_easy = e;
    CURLM* multi = static_cast<CURLM*>(m_multi);
    if (curl_multi_add_handle(multi, e) != CURLM_OK) return false;
    // The result stays "aborted" unless curl reports this handle done, so a multi error or an
    // abort counts as failure.
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) break;
        if (m_abort) break;
        if (running == 0) {
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left))
                if (msg->msg == CURLMSG_DONE && msg->easy_handle == e) result = msg->data.result;
            break;
        }
        // Waits up to one second for activity, or less when Abort wakes it.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    curl_multi_remove_handle(multi, e);
    m_easy = nullptr;
    // m_connected is false when no header block was accepted.
    if (m_abort || result != CURLE_OK || !m_connected) return false;
    // A body without a declared length is complete only now: report its last piece.
    if (m_throttled)
        NotifyThrottled(m_received, true);
    else
        NotifyProgressUpTo(m_received);
    return true;
}

std::size_t CHttpFetcher::OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto* f = static_cast<CHttpFetcher*>(self);
    const std::size_t n = size * count;
    // Returning fewer bytes than were given makes curl end the transfer.
    if (f->m_abort) return 0;
    const std::string line(data, n);
    // Each status line starts a new header block, e.g. after a redirect, so the values gathered
    // for the earlier block are dropped.
    if (StartsWithIgnoringAsciiCase(line, "HTTP/")) {
        f->m_headerLength.clear();
        f->m_headerModified.clear();
        f->m_headerLocation = false;
    } else if (StartsWithIgnoringAsciiCase(line, "Location:")) {
        f->m_headerLocation = !HeaderValue(line).empty();
    } else if (StartsWithIgnoringAsciiCase(line, "Content-Length:")) {
        f->m_headerLength = HeaderValue(line);
    } else if (StartsWithIgnoringAsciiCase(line, "Last-Modified:")) {
        f->m_headerModified = HeaderValue(line);
    } else if (line == "\r\n" || line == "\n") {
        f->AcceptHeader(f->m_easy);
        if (f->m_refused) return 0;
    }
    return n;
}

void CHttpFetcher::AcceptHeader(void* easyHandle) {
    CURL* easy = static_cast<CURL*>(easyHandle);
    long code = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    if (code >= 100 && code < 200) return;                      // interim answer, the real one follows
    if (code >= 300 && code < 400 && m_headerLocation) return;  // curl follows it
    m_status = static_cast<unsigned>(code);
    // Only 200 and 206 are taken; anything else, e.g. 404 or a 3xx without Location, is refused
    // with its code kept in m_status.
    if (code != 200 && code != 206) {
        m_refused = true;
        return;
    }
    // curl_getdate gives -1 for a date it cannot parse, which is stored as 0, the same as a
    // missing header.
    m_lastModified = m_headerModified.empty() ? 0 : curl_getdate(m_headerModified.c_str(), nullptr);
    if (m_lastModified < 0) m_lastModified = 0;
    m_lengthKnown = false;
    m_contentLength = 0;
    // The length is used only when it is all digits and at most 19 of them, which always fits an
    // unsigned 64-bit value; otherwise the body counts as having no declared length.
    if (!m_headerLength.empty() &&
        std::all_of(m_headerLength.begin(), m_headerLength.end(),
                    [](char c) { return c >= '0' && c <= '9'; }) &&
        m_headerLength.size() <= 19) {
        m_contentLength = std::stoull(m_headerLength);
        m_lengthKnown = true;
    }
    // A declared length above m_maxBody is refused before any body arrives.
    if (m_lengthKnown && m_contentLength > m_maxBody) {
        m_refused = true;
        return;
    }
    // A file target takes the body as it arrives; only a memory fetch holds it.
    const bool inMemory = m_target.empty();
    // One byte more than the body, or a single byte, so the buffer always ends in a zero; e.g. a
    // 500-byte memory body gets 501 bytes.
    m_buffer.assign(m_lengthKnown && inMemory ? static_cast<std::size_t>(m_contentLength) + 1 : 1, '\0');
    m_received = 0;
    m_notified = 0;
    m_lastPercent = 0;
    m_lastProgress = std::chrono::steady_clock::now();
    m_connected = true;
    Notify(FETCH_CONNECTED);
    if (!inMemory) {
        const std::string folder = DirName(m_target);
        // A missing folder is created before the open; a failed open refuses the answer.
        if (!folder.empty() && !IsUsableFolder(folder)) CreateDirectoryChain(folder);
        if (const qv::HResult hr = qv::HResultFromError(m_file.Open(m_target)); qv::Failed(hr)) {
            LogWriteFailure(m_target, hr);
            m_refused = true;
        }
    }
}

std::size_t CHttpFetcher::OnBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto* f = static_cast<CHttpFetcher*>(self);
    const std::size_t n = size * count;
    if (f->m_abort || !f->m_connected) return 0;
    // A piece that would pass the declared length, or m_maxBody when no length was declared, ends
    // the transfer.
    const std::size_t after = f->m_received + n;
    if (f->m_lengthKnown && after > f->m_contentLength) return 0;  // more than declared
    if (!f->m_lengthKnown && after > f->m_maxBody) return 0;
    // A file target is written as the body arrives. A known length is copied into the buffer sized
    // above. An unknown length is inserted before the trailing zero, so the buffer grows.
    if (f->m_file.IsOpen()) {
        if (const qv::HResult hr = qv::HResultFromError(f->m_file.Write(data, n)); qv::Failed(hr)) {
            LogWriteFailure(f->m_target, hr);
            return 0;
        }
    } else if (f->m_lengthKnown) {
        std::memcpy(f->m_buffer.data() + f->m_received, data, n);
    } else {
        f->m_buffer.insert(f->m_buffer.end() - 1, data, data + n);
    }
    f->m_received = after;
    if (f->m_throttled) {
        f->NotifyThrottled(after);
        return n;
    }
    // Report in whole chunks however the network split the data.
    f->NotifyProgressUpTo(after - after % kChunk);
    if (f->m_lengthKnown && after == f->m_contentLength) f->NotifyProgressUpTo(after);
    return n;
}

unsigned CHttpFetcher::PercentOf(std::size_t received) const {
    // Without a known, non-zero length the percent is always 0.
    if (!m_lengthKnown || m_contentLength == 0) return 0;
    return static_cast<unsigned>(static_cast<double>(received) / static_cast<double>(m_contentLength) *
                                 100.0);
}

void CHttpFetcher::NotifyThrottled(std::size_t received, bool atEnd) {
    // Nothing is sent unless more has arrived than was last reported.
    if (received <= m_notified) return;
    const unsigned percent = PercentOf(received);
    const auto now = std::chrono::steady_clock::now();
    const bool last = atEnd || (m_lengthKnown && received == m_contentLength);
    // Between the first and last piece, a message goes out only when the percent has changed or
    // kFetchProgressInterval has passed.
    if (!last && percent == m_lastPercent && now - m_lastProgress < kFetchProgressInterval) return;
    m_notified = received;
    m_lastPercent = percent;
    m_lastProgress = now;
    // The percent sits in the upper 16 bits of the message, beside FETCH_PROGRESS.
    Notify((percent << 16) | FETCH_PROGRESS);
}

void CHttpFetcher::NotifyProgressUpTo(std::size_t received) {
    while (m_notified < received) {
        // One message per chunk boundary crossed; e.g. from 0 to 2500 it reports 1024, 2048 and
        // then 2500.
        m_notified = std::min(received, m_notified - m_notified % kChunk + kChunk);
        Notify((PercentOf(m_notified) << 16) | FETCH_PROGRESS);
    }
}

bool CHttpFetcher::WriteOut() {
    // An empty body never succeeds, in memory either.
    if (m_buffer.empty() || m_received == 0) return false;
    // A memory fetch leaves the body in m_buffer.
    if (m_target.empty()) return true;
    // A file target counts as fetched only once Commit succeeds; a failed commit is logged.
    const qv::HResult hr = qv::HResultFromError(m_file.Commit());
    if (qv::Failed(hr)) LogWriteFailure(m_target, hr);
    return qv::Succeeded(hr);
}
