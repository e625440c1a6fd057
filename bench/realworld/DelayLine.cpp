// bench_delay_line QUEUE DELAY_MS: holds every packet that netfilter queues to QUEUE for
// DELAY_MS, then lets it go on. This kernel has no netem, so the shaped benchmarks add
// their line delay with this (iptables ... -j NFQUEUE --queue-num QUEUE). It delays packets,
// not streams: TCP and uTP keep their end-to-end round trip, losses and recovery, as on a
// real line. Only packet ids travel to user space (no payload copies), and the due packets
// are released in one batch verdict, so the line is never the bottleneck at home-line
// rates. Runs until SIGTERM or SIGINT.

#include <arpa/inet.h>
#include <linux/netfilter.h>
#include <linux/netfilter/nfnetlink.h>
#include <linux/netfilter/nfnetlink_queue.h>
#include <linux/netlink.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

namespace {

volatile sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

std::int64_t NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

class Message {
public:
    Message(std::uint16_t type, std::uint16_t queue, std::uint16_t flags) : m_buf(4096, 0) {
        auto* nh = Header();
        nh->nlmsg_len = NLMSG_LENGTH(sizeof(nfgenmsg));
        nh->nlmsg_type = static_cast<std::uint16_t>((NFNL_SUBSYS_QUEUE << 8) | type);
        nh->nlmsg_flags = static_cast<std::uint16_t>(NLM_F_REQUEST | flags);
        auto* g = static_cast<nfgenmsg*>(NLMSG_DATA(nh));
        g->nfgen_family = AF_UNSPEC;
        g->version = NFNETLINK_V0;
        g->res_id = htons(queue);
    }
    void Add(std::uint16_t type, const void* data, std::size_t size) {
        auto* nh = Header();
        auto* attr = reinterpret_cast<nlattr*>(m_buf.data() + NLMSG_ALIGN(nh->nlmsg_len));
        attr->nla_type = type;
        attr->nla_len = static_cast<std::uint16_t>(NLA_HDRLEN + size);
        std::memcpy(reinterpret_cast<char*>(attr) + NLA_HDRLEN, data, size);
        nh->nlmsg_len = NLMSG_ALIGN(nh->nlmsg_len) + NLA_ALIGN(attr->nla_len);
    }
    bool Send(int fd) const {
        sockaddr_nl to{};
        to.nl_family = AF_NETLINK;
        const auto* nh = reinterpret_cast<const nlmsghdr*>(m_buf.data());
        return sendto(fd, m_buf.data(), nh->nlmsg_len, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) >= 0;
    }

private:
    nlmsghdr* Header() { return reinterpret_cast<nlmsghdr*>(m_buf.data()); }
    std::vector<char> m_buf;
};

// Reads the kernel's acknowledgement of a configuration message; false on an error answer.
bool Acked(int fd) {
    char buf[8192];
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n < 0) return false;
    int len = static_cast<int>(n);
    for (auto* nh = reinterpret_cast<nlmsghdr*>(buf); NLMSG_OK(nh, len); nh = NLMSG_NEXT(nh, len)) {
        if (nh->nlmsg_type == NLMSG_ERROR) {
            const auto* err = static_cast<nlmsgerr*>(NLMSG_DATA(nh));
            if (err->error != 0) {
                std::fprintf(stderr, "bench_delay_line: kernel said %s\n", std::strerror(-err->error));
                return false;
            }
            return true;
        }
    }
    return true;
}

bool Configure(int fd, std::uint16_t queue) {
    nfqnl_msg_config_cmd bind{};
    bind.command = NFQNL_CFG_CMD_BIND;
    bind.pf = htons(AF_INET);
    Message b(NFQNL_MSG_CONFIG, queue, NLM_F_ACK);
    b.Add(NFQA_CFG_CMD, &bind, sizeof bind);
    if (!b.Send(fd) || !Acked(fd)) return false;

    nfqnl_msg_config_params params{};
    params.copy_range = htonl(0);
    params.copy_mode = NFQNL_COPY_META;
    const std::uint32_t maxLen = htonl(65536);
    // Fail open: should the queue ever fill, packets pass undelayed rather than vanish.
    const std::uint32_t flags = htonl(NFQA_CFG_F_FAIL_OPEN);
    Message p(NFQNL_MSG_CONFIG, queue, NLM_F_ACK);
    p.Add(NFQA_CFG_PARAMS, &params, sizeof params);
    p.Add(NFQA_CFG_QUEUE_MAXLEN, &maxLen, sizeof maxLen);
    p.Add(NFQA_CFG_MASK, &flags, sizeof flags);
    p.Add(NFQA_CFG_FLAGS, &flags, sizeof flags);
    return p.Send(fd) && Acked(fd);
}

// Accepts every queued packet whose id is at most `id`.
bool Release(int fd, std::uint16_t queue, std::uint32_t id) {
    nfqnl_msg_verdict_hdr v{};
    v.verdict = htonl(NF_ACCEPT);
    v.id = htonl(id);
    Message m(NFQNL_MSG_VERDICT_BATCH, queue, 0);
    m.Add(NFQA_VERDICT_HDR, &v, sizeof v);
    return m.Send(fd);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_delay_line QUEUE DELAY_MS\n");
        return 2;
    }
    const auto queue = static_cast<std::uint16_t>(std::atoi(argv[1]));
    const std::int64_t delayNs = static_cast<std::int64_t>(std::atof(argv[2]) * 1e6);
    signal(SIGTERM, OnSignal);
    signal(SIGINT, OnSignal);

    const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_NETFILTER);
    if (fd < 0) {
        std::perror("bench_delay_line: netlink socket");
        return 1;
    }
    const int bufSize = 16 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &bufSize, sizeof bufSize);
    const int one = 1;
    setsockopt(fd, SOL_NETLINK, NETLINK_NO_ENOBUFS, &one, sizeof one);
    sockaddr_nl self{};
    self.nl_family = AF_NETLINK;
    if (bind(fd, reinterpret_cast<sockaddr*>(&self), sizeof self) != 0 || !Configure(fd, queue)) {
        std::fprintf(stderr, "bench_delay_line: could not bind queue %u\n", queue);
        return 1;
    }
    std::fprintf(stderr, "bench_delay_line: queue %u, %.1f ms\n", queue, delayNs / 1e6);

    struct Held {
        std::int64_t due;
        std::uint32_t id;
    };
    std::deque<Held> held;
    std::vector<char> buf(1 << 16);
    unsigned long long total = 0;
    while (!g_stop) {
        int timeoutMs = -1;
        if (!held.empty()) {
            const std::int64_t wait = held.front().due - NowNs();
            timeoutMs = wait <= 0 ? 0 : static_cast<int>((wait + 999999) / 1000000);
        }
        pollfd pfd{fd, POLLIN, 0};
        const int ready = poll(&pfd, 1, timeoutMs);
        if (ready < 0 && errno != EINTR) break;
        if (ready > 0) {
            for (;;) {
                const ssize_t n = recv(fd, buf.data(), buf.size(), MSG_DONTWAIT);
                if (n <= 0) break;
                const std::int64_t now = NowNs();
                int len = static_cast<int>(n);
                for (auto* nh = reinterpret_cast<nlmsghdr*>(buf.data()); NLMSG_OK(nh, len);
                     nh = NLMSG_NEXT(nh, len)) {
                    if ((nh->nlmsg_type & 0xff) != NFQNL_MSG_PACKET) continue;
                    auto* attr = reinterpret_cast<nlattr*>(static_cast<char*>(NLMSG_DATA(nh)) +
                                                           NLMSG_ALIGN(sizeof(nfgenmsg)));
                    int left = static_cast<int>(nh->nlmsg_len - NLMSG_LENGTH(NLMSG_ALIGN(sizeof(nfgenmsg))));
                    while (left >= static_cast<int>(NLA_HDRLEN) && attr->nla_len >= NLA_HDRLEN &&
                           attr->nla_len <= left) {
                        if ((attr->nla_type & NLA_TYPE_MASK) == NFQA_PACKET_HDR) {
                            nfqnl_msg_packet_hdr ph{};
                            std::memcpy(&ph, reinterpret_cast<char*>(attr) + NLA_HDRLEN, sizeof ph);
                            held.push_back({now + delayNs, ntohl(ph.packet_id)});
                            ++total;
                            break;
                        }
                        left -= NLA_ALIGN(attr->nla_len);
                        attr = reinterpret_cast<nlattr*>(reinterpret_cast<char*>(attr) +
                                                         NLA_ALIGN(attr->nla_len));
                    }
                }
            }
        }
        // Packets arrive in id order and all wait the same time, so the due ones are a prefix.
        const std::int64_t now = NowNs();
        std::uint32_t last = 0;
        bool any = false;
        while (!held.empty() && held.front().due <= now) {
            last = held.front().id;
            any = true;
            held.pop_front();
        }
        if (any) Release(fd, queue, last);
    }
    if (!held.empty()) Release(fd, queue, held.back().id);
    std::fprintf(stderr, "bench_delay_line: %llu packets delayed\n", total);
    close(fd);
    return 0;
}
