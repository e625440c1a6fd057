/*
 * Test support that runs the demo site as a child process and fetches from it over HTTP, plus a
 * message queue shared across threads. SimpleGet makes one blocking libcurl GET. DemoSiteProcess
 * starts the site binary on a given or free port with its own temporary data folder, waits until
 * /demo/ready answers 200, and stops it with SIGTERM when destroyed. MessageQueue guards every
 * access with one mutex.
 */
#include "DemoSiteProcess.h"

#include <curl/curl.h>

#include <csignal>

namespace testsupport {

namespace {

// Returning size * count tells libcurl every byte was taken; any other count would abort the
// transfer.
std::size_t Append(char* data, std::size_t size, std::size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

}  // namespace

// Returns the HTTP status, or 0 when the transfer itself fails (no connection, 20 s timeout); body
// and headers are optional and get whatever arrived.
long SimpleGet(const std::string& url, std::string* body, std::string* headers) {
    CURL* e = curl_easy_init();
    std::string b, h;
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Append);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &b);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Append);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &h);
    curl_easy_setopt(e, CURLOPT_TIMEOUT, 20L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    long code = 0;
    if (curl_easy_perform(e) == CURLE_OK) curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &code);
    curl_easy_cleanup(e);
    if (body) *body = b;
    if (headers) *headers = h;
    return code;
}

// A port of 0 picks a free one. The wait also ends early if the child exits, and the final Running
// check then leaves m_ready false.
DemoSiteProcess::DemoSiteProcess(const std::vector<std::string>& extraArgs, int port) {
    m_data = std::make_unique<TempDir>();
    m_port = port ? port : FreeTcpPort();
    std::vector<std::string> args = {"--port", std::to_string(m_port), "--data", m_data->path() + "/site"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    m_child =
        std::make_unique<ChildProcess>(BinDir() + "/quorvia-demo-site", args,
                                       std::map<std::string, std::string>{}, m_data->path() + "/site.log");
    // Writing the sample books takes a few seconds, but about a minute in a sanitized build.
    m_ready = m_child->started() &&
              WaitFor([this] { return SimpleGet(Url("/demo/ready")) == 200 || !m_child->Running(); },
                      std::chrono::seconds(180)) &&
              m_child->Running();
}

DemoSiteProcess::~DemoSiteProcess() {
    if (m_child && m_child->Running()) {
        m_child->Kill(SIGTERM);
        m_child->Wait(std::chrono::seconds(10));
    }
    m_child.reset();
}

std::string DemoSiteProcess::PublicKey() const {
    std::string key = ReadFile(m_data->path() + "/site/update-key.txt");
    while (!key.empty() && (key.back() == '\n' || key.back() == '\r')) key.pop_back();
    return key;
}

void MessageQueue::PostMsg(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_messages.push_back({msg, wParam, lParam});
}

std::vector<MessageQueue::Message> MessageQueue::Snapshot() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_messages;
}

std::size_t MessageQueue::Size() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_messages.size();
}

std::vector<MessageQueue::Message> MessageQueue::Take() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<Message> out;
    // The swap empties the queue under the same lock as the read, so no message posted in between
    // is lost.
    out.swap(m_messages);
    return out;
}

void MessageQueue::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_messages.clear();
}

}  // namespace testsupport
