// The test command runs the suite in a network namespace that holds only the loopback
// interface: nothing a test does can reach beyond this machine. Checked here without
// sending anything out: with no route, a connection to an outside address fails at once.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

// errno of a connect() to `address`:`port`, 0 when it connected.
int ConnectError(int type, const char* address, int port) {
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0) return errno;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, address, &sa.sin_addr);
    const int err = ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 ? 0 : errno;
    ::close(fd);
    return err;
}

}  // namespace

TEST(LoopbackOnly, NothingLeavesThisMachine) {
    if (!std::getenv("QUORVIA_LOOPBACK_ONLY"))
        GTEST_SKIP() << "not inside the loopback-only namespace of tools/test.sh";

    std::set<std::string> interfaces;
    ifaddrs* list = nullptr;
    ASSERT_EQ(::getifaddrs(&list), 0);
    for (ifaddrs* i = list; i; i = i->ifa_next) interfaces.insert(i->ifa_name);
    ::freeifaddrs(list);
    EXPECT_EQ(interfaces, std::set<std::string>{"lo"});

    // 192.0.2.1 (a documentation address) and a public resolver: no route, refused at once.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ConnectError(SOCK_STREAM, "192.0.2.1", 80), ENETUNREACH);
    EXPECT_EQ(ConnectError(SOCK_DGRAM, "8.8.8.8", 53), ENETUNREACH);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));

    // The tests' own sites, trackers and peers on 127.0.0.1 still answer: a closed port
    // refuses instead of being unreachable.
    EXPECT_EQ(ConnectError(SOCK_STREAM, "127.0.0.1", testsupport::FreeTcpPort()), ECONNREFUSED);
}
