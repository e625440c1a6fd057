/*
 * Runs an httplib server on a loopback port in a background thread. Every GET records its path,
 * then streams a chunked body one byte at a time. All state lives in a heap State, so the lambdas'
 * reference to it stays valid for the object's life. The destructor sets stopping under the mutex
 * and notifies, so a handler waiting between bytes ends its stream; it then stops the server and
 * joins the thread.
 */
#include "Tarpit.h"

#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "TestSupport.h"

namespace testsupport {

struct Tarpit::State {
    httplib::Server server;
    std::thread thread;
    int port = -1;
    std::mutex mutex;
    std::vector<std::string> paths;
    std::condition_variable wake;
    bool stopping = false;
};

Tarpit::Tarpit() : m_state(std::make_unique<State>()) {
    State& s = *m_state;
    s.server.Get(".*", [&s](const httplib::Request& req, httplib::Response& res) {
        {
            std::lock_guard lock(s.mutex);
            s.paths.push_back(req.path);
        }
        // At offset 0 the first byte goes out at once. Each later call waits up to a second,
        // returning false (end of stream) as soon as stopping is set.
        res.set_chunked_content_provider("text/plain", [&s](std::size_t offset, httplib::DataSink& sink) {
            if (offset > 0) {
                std::unique_lock lock(s.mutex);
                if (s.wake.wait_for(lock, std::chrono::seconds(1), [&s] { return s.stopping; })) return false;
            }
            return sink.write("x", 1);
        });
    });
    // If binding fails no thread starts, ready stays false, and the destructor skips the join.
    s.port = s.server.bind_to_any_port("127.0.0.1");
    if (s.port <= 0) return;
    s.thread = std::thread([&s] { s.server.listen_after_bind(); });
    // A stop before the thread listens would be lost, and the join would wait forever.
    WaitFor([&s] { return s.server.is_running(); }, std::chrono::seconds(30));
}

Tarpit::~Tarpit() {
    State& s = *m_state;
    {
        std::lock_guard lock(s.mutex);
        s.stopping = true;
    }
    s.wake.notify_all();
    s.server.stop();
    if (s.thread.joinable()) s.thread.join();
}

bool Tarpit::ready() const { return m_state->port > 0 && m_state->server.is_running(); }

std::string Tarpit::Root() const { return "http://127.0.0.1:" + std::to_string(m_state->port); }

int Tarpit::Requests(const std::string& pathPrefix) const {
    std::lock_guard lock(m_state->mutex);
    int n = 0;
    // rfind at position 0 tests for a prefix: "/a/b" counts for "/a", and an empty prefix counts
    // every request.
    for (const std::string& path : m_state->paths) n += path.rfind(pathPrefix, 0) == 0 ? 1 : 0;
    return n;
}

}  // namespace testsupport
