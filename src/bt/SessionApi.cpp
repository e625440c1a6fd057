// Start-up, shutdown and the session-wide settings of the kernel.

#include <cstdlib>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/udp.hpp>
#include <libtorrent/address.hpp>
#include <libtorrent/alert_types.hpp>
#include <libtorrent/ip_filter.hpp>
#include <libtorrent/mmap_disk_io.hpp>
#include <libtorrent/posix_disk_io.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/session_params.hpp>
#include <libtorrent/settings_pack.hpp>

#include "bt/DLBT.h"
#include "bt/DirectDiskIo.h"
#include "bt/Kernel.h"
#include "util/Version.h"

namespace bt {
namespace {

// True when a socket of `Protocol` can be bound to the port (the address, or any).
template <typename Protocol>
bool PortFree(const std::string& address, int port) {
    boost::asio::io_context io;
    boost::system::error_code ec;
    boost::asio::ip::address_v4 ip = boost::asio::ip::make_address_v4(address, ec);
    if (address.empty() || ec) ip = boost::asio::ip::address_v4::any();
    typename Protocol::socket socket(io);
    socket.open(Protocol::v4(), ec);
    if (ec) return false;
    socket.bind({ip, static_cast<unsigned short>(port)}, ec);
    return !ec;
}

// The asked port when TCP and UDP are both free there, else the first free one of the
// ten above it, else 0 (any free port): the kernel starts whatever holds the port.
int ChooseListenPort(int port, const std::string& address) {
    if (port <= 0 || port > 65535) return 0;
    for (int p = port; p <= port + 10 && p <= 65535; ++p)
        if (PortFree<boost::asio::ip::tcp>(address, p) && PortFree<boost::asio::ip::udp>(address, p))
            return p;
    return 0;
}

lt::settings_pack BaseSettings(int port, const std::string& address, unsigned flags) {
    lt::settings_pack sp;
    const std::string host = address.empty() ? "0.0.0.0" : address;
    sp.set_str(lt::settings_pack::listen_interfaces, host + ":" + std::to_string(port));
    // Bound to an address, the kernel also connects out from it: a peer, a tracker and the
    // network all see that one address (libtorrent would otherwise pick the route's).
    if (!address.empty()) sp.set_str(lt::settings_pack::outgoing_interfaces, address);
    sp.set_int(lt::settings_pack::max_retry_port_bind, 0);
    sp.set_str(lt::settings_pack::user_agent, GetProductNameAndVersion());
    sp.set_str(lt::settings_pack::peer_fingerprint, lt::generate_fingerprint("QV", 1, 0, 0, 1));
    sp.set_int(lt::settings_pack::alert_mask, lt::alert_category::status | lt::alert_category::error |
                                                  lt::alert_category::storage |
                                                  lt::alert_category::file_progress);
    sp.set_bool(lt::settings_pack::enable_dht, false);
    sp.set_bool(lt::settings_pack::enable_lsd, !(flags & DLBT_STARTUP_NO_LSD));
    sp.set_bool(lt::settings_pack::enable_upnp, !(flags & DLBT_STARTUP_NO_UPNP));
    sp.set_bool(lt::settings_pack::enable_natpmp, !(flags & DLBT_STARTUP_NO_UPNP));
    // Several peers behind one address (a household, or a swarm on one machine).
    sp.set_bool(lt::settings_pack::allow_multiple_connections_per_ip, true);
    // A paused and resumed download reconnects to its peers within seconds rather than a
    // minute (the wait still grows with each failure).
    sp.set_int(lt::settings_pack::min_reconnect_time, 5);
    // Exit must not wait long for trackers to hear "stopped".
    sp.set_int(lt::settings_pack::stop_tracker_timeout, 1);
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    sp.set_int(lt::settings_pack::hashing_threads, static_cast<int>(cores));
    sp.set_int(lt::settings_pack::aio_threads, static_cast<int>(std::max(4u, cores)));
    // TCP only. libtorrent's uTP moved 3-8 MB/s where TCP moved 60-290 MB/s on the same
    // link (bench/bt); and on a lossy line (0.5 % of packets lost) uTP from libtorrent
    // stalls for good while TCP keeps the line full (bench/realworld/shaped.py). A peer
    // that tries uTP first, as qBittorrent does, falls back to TCP.
    sp.set_bool(lt::settings_pack::enable_outgoing_utp, false);
    sp.set_bool(lt::settings_pack::enable_incoming_utp, false);
    return sp;
}

}  // namespace
}  // namespace bt

using namespace bt;

int DLBT_Startup(int port, const wchar_t* bindAddress, unsigned flags, const wchar_t* appId) {
    std::unique_lock life(KernelLifeLock());
    if (KernelInstance()) return 1;
    const std::string address = Narrow(bindAddress);
    const int chosen = ChooseListenPort(port, address);
    try {
        lt::session_params params(BaseSettings(chosen, address, flags));
        // POSIX disk I/O keeps resident memory flat on large seeds, where the
        // memory-mapped back end grows with every page touched (bench/bt measures both);
        // ours is POSIX with files kept open and pieces hashed as they are written.
        const std::string io = std::getenv("QUORVIA_BT_DISK_IO") ? std::getenv("QUORVIA_BT_DISK_IO") : "";
        auto replaced = std::make_shared<ReplacedFiles>();
        params.disk_io_constructor = io == "mmap"    ? lt::mmap_disk_io_constructor
                                     : io == "posix" ? lt::posix_disk_io_constructor
                                                     : DirectDiskIoConstructor(replaced);
        auto session = std::make_unique<lt::session>(std::move(params));
        // The user's speed limits cover peers on the local network too (libtorrent
        // exempts them by default, which makes a limit look broken on a LAN).
        lt::ip_filter classes;
        const std::uint32_t global = 1u << static_cast<std::uint32_t>(lt::session::global_peer_class_id);
        classes.add_rule(lt::make_address("0.0.0.0"), lt::make_address("255.255.255.255"), global);
        classes.add_rule(lt::make_address("::"), lt::make_address("ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"),
                         global);
        session->set_peer_class_filter(classes);
        KernelInstance() = std::make_unique<Kernel>(std::move(session), static_cast<std::uint16_t>(chosen),
                                                    std::move(replaced));
    } catch (const std::exception&) {
        return 0;
    }
    (void)appId;  // fixed per program; the peer-id prefix already names the program
    return 1;
}

namespace {

template <typename F>
void WithSession(F&& f) {
    std::shared_lock life(KernelLifeLock());
    if (auto& k = KernelInstance()) f(*k);
}

}  // namespace

int DLBT_DHT_Start(int) {
    int result = 0;
    WithSession([&](Kernel& k) {
        lt::settings_pack sp;
        sp.set_bool(lt::settings_pack::enable_dht, true);
        k.session().apply_settings(sp);
        std::lock_guard lock(k.mutex);
        k.totals.dhtStarted = true;
        result = 1;
    });
    return result;
}

int DLBT_DHT_Stop() {
    int result = 0;
    WithSession([&](Kernel& k) {
        lt::settings_pack sp;
        sp.set_bool(lt::settings_pack::enable_dht, false);
        k.session().apply_settings(sp);
        std::lock_guard lock(k.mutex);
        k.totals.dhtStarted = false;
        k.totals.dhtNodes = k.totals.dhtCachedNodes = 0;
        result = 1;
    });
    return result;
}

void DLBT_SetUserAgent(const wchar_t* userAgent) {
    const std::string ua = Narrow(userAgent);
    if (ua.empty()) return;
    WithSession([&](Kernel& k) {
        lt::settings_pack sp;
        sp.set_str(lt::settings_pack::user_agent, ua);
        k.session().apply_settings(sp);
    });
}

void DLBT_SetEncryptSetting(int policy, int preferRc4) {
    const int pe = policy <= 0   ? lt::settings_pack::pe_disabled
                   : policy == 1 ? lt::settings_pack::pe_enabled
                                 : lt::settings_pack::pe_forced;
    WithSession([&](Kernel& k) {
        lt::settings_pack sp;
        sp.set_int(lt::settings_pack::out_enc_policy, pe);
        sp.set_int(lt::settings_pack::in_enc_policy, pe);
        sp.set_int(lt::settings_pack::allowed_enc_level,
                   preferRc4 ? lt::settings_pack::pe_both : lt::settings_pack::pe_plaintext);
        sp.set_bool(lt::settings_pack::prefer_rc4, preferRc4 != 0);
        k.session().apply_settings(sp);
    });
}

void DLBT_SetDownloadSpeedLimit(int bytesPerSecond) {
    WithSession([&](Kernel& k) {
        lt::settings_pack sp;
        sp.set_int(lt::settings_pack::download_rate_limit, std::max(0, bytesPerSecond));
        k.session().apply_settings(sp);
    });
}

void DLBT_SetUploadSpeedLimit(int bytesPerSecond) {
    WithSession([&](Kernel& k) {
        lt::settings_pack sp;
        sp.set_int(lt::settings_pack::upload_rate_limit, std::max(0, bytesPerSecond));
        k.session().apply_settings(sp);
    });
}

int DLBT_GetDownloadSpeedLimit() {
    int limit = -1;
    WithSession([&](Kernel& k) {
        limit = k.session().get_settings().get_int(lt::settings_pack::download_rate_limit);
    });
    return limit;
}

int DLBT_GetUploadSpeedLimit() {
    int limit = -1;
    WithSession(
        [&](Kernel& k) { limit = k.session().get_settings().get_int(lt::settings_pack::upload_rate_limit); });
    return limit;
}

int DLBT_AddAppToWindowsXPFirewall(const wchar_t*, const wchar_t*) { return 0; }
unsigned DLBT_GetCurrentXPLimit() { return 0; }
int DLBT_ChangeXPConnectionLimit(unsigned) { return 0; }

void DLBT_SetPollInterval(int milliseconds) {
    WithSession([&](Kernel& k) { k.SetPollInterval(std::chrono::milliseconds(std::max(50, milliseconds))); });
}

void DLBT_PreShutdown() {
    WithSession([&](Kernel& k) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(DLBT_SAVE_DEADLINE_MS);
        std::unique_lock lock(k.mutex);
        std::vector<std::shared_ptr<Downloader>> all;
        for (auto& [id, d] : k.downloaders)
            if (!d->removed) all.push_back(d);
        for (auto& d : all) k.RequestSave(*d);
        for (auto& d : all) k.WaitSaved(lock, *d, deadline);
        lock.unlock();
        k.session().pause();
    });
}

void DLBT_Shutdown() {
    ++MakeGeneration();
    std::unique_lock life(KernelLifeLock());
    KernelInstance().reset();
}

int DLBT_GetKernelInfo(DLBT_KERNEL_INFO* info) {
    if (!info) return -1;
    int result = -1;
    WithSession([&](Kernel& k) {
        std::lock_guard lock(k.mutex);
        info->port = k.totals.port;
        info->dhtStarted = k.totals.dhtStarted ? 1 : 0;
        info->dhtConnectedNodes = k.totals.dhtNodes;
        info->dhtCachedNodes = k.totals.dhtCachedNodes;
        info->totalDownloadBytes = k.totals.received;
        info->totalUploadBytes = k.totals.sent;
        info->downloadSpeed = k.totals.downloadRate;
        info->uploadSpeed = k.totals.uploadRate;
        result = 0;
    });
    return result;
}
