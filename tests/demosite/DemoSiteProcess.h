#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "util/MessageTarget.h"

namespace testsupport {

// quorvia-demo-site on a free port with its own data folder, killed when the object goes.
class DemoSiteProcess {
public:
    // `extraArgs` are appended (faults, --no-seed, ...). Waits until the site has its books,
    // torrents and (unless --no-seed) its seeder. `port` 0 picks a free one; a site started
    // again on the port of one that stopped stands for the same site restarted.
    explicit DemoSiteProcess(const std::vector<std::string>& extraArgs = {"--no-seed"}, int port = 0);
    ~DemoSiteProcess();

    bool ready() const { return m_ready; }
    int port() const { return m_port; }
    std::string Root() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    std::string Url(const std::string& path) const { return Root() + path; }
    const std::string& DataFolder() const { return m_data->path(); }
    // The public key the site signs its installer with (hex).
    std::string PublicKey() const;
    ChildProcess& process() { return *m_child; }

private:
    std::unique_ptr<TempDir> m_data;
    std::unique_ptr<ChildProcess> m_child;
    int m_port = 0;
    bool m_ready = false;
};

// A suite whose tests share one demo site, started once (it writes its books) and
// stopped after the suite. `Suite::SiteArgs()` picks the site's options.
template <typename Suite>
class DemoSiteSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_site = std::make_unique<DemoSiteProcess>(Suite::SiteArgs()); }
    static void TearDownTestSuite() { s_site.reset(); }
    void SetUp() override { ASSERT_TRUE(s_site && s_site->ready()); }
    static std::vector<std::string> SiteArgs() { return {"--no-seed"}; }

    inline static std::unique_ptr<DemoSiteProcess> s_site;
};

// A message target that queues what arrives, for worker-thread notifications.
class MessageQueue : public IMessageTarget {
public:
    struct Message {
        unsigned msg;
        std::uintptr_t wParam;
        std::intptr_t lParam;
    };
    void PostMsg(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) override;
    std::vector<Message> Snapshot() const;
    std::size_t Size() const;
    // Removes and returns what has arrived.
    std::vector<Message> Take();
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::vector<Message> m_messages;
};

// A plain GET through libcurl: the status (0 when nothing answered) and the body.
long SimpleGet(const std::string& url, std::string* body = nullptr, std::string* headers = nullptr);

}  // namespace testsupport
