#include "platform/SingleInstance.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/InstanceRequests.h"
#include "platform/win/MessageWindow.h"
#include "platform/win/WinText.h"

#include <sddl.h>

namespace qv::platform {

namespace {

constexpr char kAccepted = 2;              // the running instance has the whole request
constexpr char kHandled = 1;               // ... and its handler has returned
constexpr DWORD kSenderPatienceMs = 5000;  // a sender that never completes its request is dropped
constexpr UINT kWakeMessage = WM_APP + 1;

// Closes a kernel handle when it goes.
class CHandle {
public:
    explicit CHandle(HANDLE h = nullptr) : m_h(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    ~CHandle() {
        if (m_h) ::CloseHandle(m_h);
    }
    CHandle(const CHandle&) = delete;
    CHandle& operator=(const CHandle&) = delete;
    HANDLE Get() const { return m_h; }
    void Reset(HANDLE h) {
        if (m_h) ::CloseHandle(m_h);
        m_h = h == INVALID_HANDLE_VALUE ? nullptr : h;
    }
    explicit operator bool() const { return m_h != nullptr; }

private:
    HANDLE m_h;
};

// The string form of this process's user SID ("S-1-5-21-…"); empty when it cannot be read.
std::wstring SidOfProcess(HANDLE process) {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(process, TOKEN_QUERY, &token)) return {};
    CHandle tokenGuard(token);
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::string buffer(size, '\0');
    if (size == 0 || !::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return {};
    LPWSTR text = nullptr;
    if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) return {};
    std::wstring sid = text;
    ::LocalFree(text);
    return sid;
}

const std::wstring& OwnSid() {
    static const std::wstring sid = SidOfProcess(::GetCurrentProcess());
    return sid;
}

// Pipe names are seen machine-wide: this one carries the user and the logon session.
std::wstring PipeName() {
    DWORD session = 0;
    ::ProcessIdToSessionId(::GetCurrentProcessId(), &session);
    return L"\\\\.\\pipe\\Quorvia.instance." + OwnSid() + L"." + std::to_wstring(session);
}

// Waits for one overlapped transfer; false on failure, on `stop` or after `timeoutMs`
// (the transfer is then cancelled).
bool Transfer(HANDLE pipe, bool write, void* data, DWORD size, DWORD timeoutMs, HANDLE stop) {
    CHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event) return false;
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        OVERLAPPED ov{};
        ov.hEvent = event.Get();
        DWORD done = 0;
        const BOOL ok =
            write ? ::WriteFile(pipe, bytes, size, &done, &ov) : ::ReadFile(pipe, bytes, size, &done, &ov);
        if (!ok) {
            if (::GetLastError() != ERROR_IO_PENDING) return false;
            const HANDLE waits[] = {event.Get(), stop};
            const DWORD r = ::WaitForMultipleObjects(stop ? 2 : 1, waits, FALSE, timeoutMs);
            if (r != WAIT_OBJECT_0) {
                ::CancelIoEx(pipe, &ov);
                ::GetOverlappedResult(pipe, &ov, &done, TRUE);
                return false;
            }
            if (!::GetOverlappedResult(pipe, &ov, &done, FALSE)) return false;
        }
        if (done == 0) return false;
        bytes += done;
        size -= done;
    }
    return true;
}

// A process-wide note that one guard here is the first instance: a mutex counts again for
// the thread that owns it, so a second guard of this process must not take it twice.
std::atomic<bool> g_ownedHere{false};

}  // namespace

struct CInstanceGuard::Impl {
    HANDLE mutex = nullptr;
    bool owned = false;
};

CInstanceGuard::CInstanceGuard() : m_impl(std::make_unique<Impl>()) {}

CInstanceGuard::~CInstanceGuard() {
    if (m_impl->owned) {
        ::ReleaseMutex(m_impl->mutex);
        g_ownedHere = false;
    }
    if (m_impl->mutex) ::CloseHandle(m_impl->mutex);
}

CInstanceGuard::State CInstanceGuard::Acquire() {
    if (m_impl->owned) return State::kOurs;
    if (g_ownedHere) return State::kTaken;
    if (!m_impl->mutex) m_impl->mutex = ::CreateMutexW(nullptr, FALSE, L"悦卷阅读器");
    if (!m_impl->mutex) return State::kUnavailable;
    // A first instance that died without ending leaves the mutex abandoned: then it is ours.
    const DWORD r = ::WaitForSingleObject(m_impl->mutex, 0);
    if (r != WAIT_OBJECT_0 && r != WAIT_ABANDONED) return State::kTaken;
    bool expected = false;
    if (!g_ownedHere.compare_exchange_strong(expected, true)) {
        ::ReleaseMutex(m_impl->mutex);
        return State::kTaken;
    }
    m_impl->owned = true;
    return State::kOurs;
}

struct CRequestServer::Impl {
    struct Job {
        InstanceRequest request;
        CHandle done{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    };

    Handler handler;
    std::unique_ptr<win::CMessageWindow> window;
    CHandle stop{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    CHandle pipe;
    std::thread worker;
    std::mutex lock;
    std::deque<std::shared_ptr<Job>> jobs;

    void Serve();
    void ServeOne();
    void RunJobs();
};

void CRequestServer::Impl::RunJobs() {
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::lock_guard guard(lock);
            if (jobs.empty()) return;
            job = jobs.front();
            jobs.pop_front();
        }
        // The handler may run a modal loop; this drain is then entered again and finds no job.
        if (handler) handler(job->request);
        ::SetEvent(job->done.Get());
    }
}

void CRequestServer::Impl::ServeOne() {
    std::string received(kInstanceHeaderSize, '\0');
    if (!Transfer(pipe.Get(), false, received.data(), kInstanceHeaderSize, kSenderPatienceMs, stop.Get()))
        return;
    InstanceRequest request;
    std::size_t used = 0;
    InstanceReadStatus status = ReadInstanceRequest(received.data(), received.size(), request, used);
    if (status == InstanceReadStatus::kNeedMore) {
        // The header is whole and judged: only the payload it announces is missing.
        const std::size_t length = static_cast<unsigned char>(received[12]) |
                                   static_cast<unsigned char>(received[13]) << 8 |
                                   static_cast<unsigned char>(received[14]) << 16 |
                                   static_cast<std::size_t>(static_cast<unsigned char>(received[15])) << 24;
        received.resize(kInstanceHeaderSize + length);
        if (!Transfer(pipe.Get(), false, received.data() + kInstanceHeaderSize, static_cast<DWORD>(length),
                      kSenderPatienceMs, stop.Get()))
            return;
        status = ReadInstanceRequest(received.data(), received.size(), request, used);
    }
    if (status != InstanceReadStatus::kComplete) return;
    char reply = kAccepted;
    if (!Transfer(pipe.Get(), true, &reply, 1, kSenderPatienceMs, stop.Get())) return;
    auto job = std::make_shared<Job>();
    job->request = std::move(request);
    {
        std::lock_guard guard(lock);
        jobs.push_back(job);
    }
    ::PostMessageW(window->Handle(), kWakeMessage, 0, 0);
    // The sender waits for the whole handling, however long a dialog stays open.
    const HANDLE waits[] = {job->done.Get(), stop.Get()};
    if (::WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) return;
    reply = kHandled;
    if (Transfer(pipe.Get(), true, &reply, 1, kSenderPatienceMs, stop.Get())) ::FlushFileBuffers(pipe.Get());
}

void CRequestServer::Impl::Serve() {
    CHandle connected(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    while (::WaitForSingleObject(stop.Get(), 0) == WAIT_TIMEOUT) {
        OVERLAPPED ov{};
        ov.hEvent = connected.Get();
        ::ResetEvent(connected.Get());
        bool isConnected = ::ConnectNamedPipe(pipe.Get(), &ov) != 0;
        if (!isConnected) {
            const DWORD err = ::GetLastError();
            if (err == ERROR_PIPE_CONNECTED) {
                isConnected = true;
            } else if (err == ERROR_IO_PENDING) {
                const HANDLE waits[] = {connected.Get(), stop.Get()};
                if (::WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
                    ::CancelIoEx(pipe.Get(), &ov);
                    DWORD ignored = 0;
                    ::GetOverlappedResult(pipe.Get(), &ov, &ignored, TRUE);
                    return;
                }
                DWORD ignored = 0;
                isConnected = ::GetOverlappedResult(pipe.Get(), &ov, &ignored, FALSE) != 0;
            }
        }
        if (isConnected) ServeOne();
        // The same pipe instance serves the next sender, so its name never lapses.
        ::DisconnectNamedPipe(pipe.Get());
    }
}

CRequestServer::CRequestServer(Handler onRequest) : m_impl(std::make_unique<Impl>()) {
    m_impl->handler = std::move(onRequest);
}

CRequestServer::~CRequestServer() {
    ::SetEvent(m_impl->stop.Get());
    m_impl->window.reset();
    if (m_impl->worker.joinable()) m_impl->worker.join();
}

bool CRequestServer::Listen() {
    if (m_impl->worker.joinable()) return true;
    if (OwnSid().empty() || !m_impl->stop) return false;
    // Open to this user alone, never to another machine.
    PSECURITY_DESCRIPTOR sd = nullptr;
    const std::wstring sddl = L"D:P(A;;GA;;;" + OwnSid() + L")";
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &sd, nullptr))
        return false;
    SECURITY_ATTRIBUTES sa{sizeof sa, sd, FALSE};
    // The first instance of the name: a pipe that someone made before us is not ours to serve.
    const HANDLE pipe = ::CreateNamedPipeW(
        PipeName().c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 4096,
        static_cast<DWORD>(kInstanceHeaderSize + kMaxInstancePayload), 0, &sa);
    ::LocalFree(sd);
    if (pipe == INVALID_HANDLE_VALUE) return false;
    m_impl->window = std::make_unique<win::CMessageWindow>(
        L"QuorviaInstanceChannel", false, [impl = m_impl.get()](UINT msg, WPARAM, LPARAM, LRESULT& result) {
            if (msg != kWakeMessage) return false;
            impl->RunJobs();
            result = 0;
            return true;
        });
    if (!m_impl->window->Handle()) {
        ::CloseHandle(pipe);
        m_impl->window.reset();
        return false;
    }
    m_impl->pipe.Reset(pipe);
    m_impl->worker = std::thread([impl = m_impl.get()] { impl->Serve(); });
    return true;
}

ForwardResult ForwardToFirstInstance(const InstanceRequest& request, CInstanceGuard& guard,
                                     std::chrono::milliseconds poll) {
    if (request.data.size() > kMaxInstancePayload || OwnSid().empty()) return ForwardResult::kFailed;
    const std::wstring name = PipeName();
    const DWORD pollMs = static_cast<DWORD>(std::max<std::chrono::milliseconds::rep>(1, poll.count()));
    // Set once the running instance is gone (the mutex is then ours) or cannot be asked.
    std::optional<ForwardResult> ended;
    const auto firstEnded = [&] {
        switch (guard.Acquire()) {
            case CInstanceGuard::State::kOurs:
                ended = ForwardResult::kFirstGone;
                break;
            case CInstanceGuard::State::kUnavailable:
                ended = ForwardResult::kFailed;
                break;
            case CInstanceGuard::State::kTaken:
                break;
        }
        return ended.has_value();
    };
    for (;;) {
        if (firstEnded()) return *ended;
        const HANDLE raw =
            ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                          FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
        if (raw == INVALID_HANDLE_VALUE) {
            // Busy with another sender, or not listening yet (still starting) or any more (ending).
            if (::GetLastError() == ERROR_PIPE_BUSY)
                ::WaitNamedPipeW(name.c_str(), pollMs);
            else
                ::Sleep(pollMs);
            continue;
        }
        CHandle pipe(raw);
        // Only an instance of this user gets the request.
        ULONG serverPid = 0;
        if (!::GetNamedPipeServerProcessId(pipe.Get(), &serverPid)) return ForwardResult::kFailed;
        CHandle server(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, serverPid));
        if (!server || SidOfProcess(server.Get()) != OwnSid()) return ForwardResult::kFailed;

        // First the running instance confirms that it took the request ...
        std::string message = EncodeInstanceRequest(request);
        char reply = 0;
        if (!Transfer(pipe.Get(), true, message.data(), static_cast<DWORD>(message.size()), kSenderPatienceMs,
                      nullptr) ||
            !Transfer(pipe.Get(), false, &reply, 1, kSenderPatienceMs, nullptr) || reply != kAccepted) {
            // Not taken: it is ending, or not ready for requests.
            ::Sleep(pollMs);
            continue;
        }
        // ... then it answers when its handling is over, however long a dialog stays open.
        if (Transfer(pipe.Get(), false, &reply, 1, INFINITE, nullptr) && reply == kHandled)
            return ForwardResult::kDelivered;
        // Taken, but the instance went away while handling it: once it is gone, the request
        // is handled here.
        while (!firstEnded()) ::Sleep(pollMs);
        return *ended;
    }
}

}  // namespace qv::platform
