/*
 * Runs a local HTTP server that imitates a book-sharing site for testing a client. It serves HTML
 * pages, a login check, update files (version text, installer and signature), torrents with a
 * tracker and seeder, and a family of deliberately faulty responses. The order is: construct,
 * Prepare (sodium, folders, installer key and signature, routes, port bind), then Serve, which
 * blocks until Stop is called from another thread. A background thread started by Prepare writes
 * the books and torrents and sets m_ready, which gates the torrent and status routes. The named
 * faults for /bt/ files live in m_faults under m_faultMutex, and SendFile takes a copy per
 * request.
 */
#include "DemoSite.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <sodium.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

#include "Books.h"
#include "Pages.h"
#include "update/InstallerSignature.h"
#include "update/Version.h"
#include "util/FileSystem.h"

namespace {

constexpr const char* kHtml = "text/html; charset=utf-8";
constexpr const char* kText = "text/plain; charset=utf-8";
constexpr const char* kBinary = "application/octet-stream";
constexpr const char* kTorrentType = "application/x-bittorrent";
// 10 GiB, declared as the length of the "huge" responses while only a few kilobytes are sent.
constexpr std::uint64_t kHugeLength = 10ull << 30;
// Checked as a substring of the Cookie header by /fault/members.
constexpr const char* kSessionCookie = "demo_session=1";

// The default installer body: a shell script that writes its arguments to a mark file. The file is
// named by an environment variable, falling back to the temporary folder.
const char kDemoInstaller[] =
    "#!/bin/sh\n"
    "# Quorvia demo installer: it only leaves a note that it ran.\n"
    "mark=\"${QUORVIA_SETUP_MARK:-${TMPDIR:-/tmp}/quorvia-demo-setup-ran}\"\n"
    "echo \"悦卷阅读器安装程序（演示）$*\" > \"$mark\"\n";

// Lowercase hex of the MD5 digest, 32 characters for its 16 bytes. Each snprintf writes two digits
// plus a terminator into the zeroed buffer. Login compares the request's pass parameter with this
// digest, so a client must send the digest, not the password.
std::string Md5Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(text.data(), text.size(), digest, &len, EVP_md5(), nullptr);
    char hex[2 * EVP_MAX_MD_SIZE + 1] = {};
    for (unsigned i = 0; i < len; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    return hex;
}

// A deterministic body for fault paths: the byte at offset i is 'a' + i % 26.
std::string Pattern(std::size_t size) {
    // Example: offset 27 holds 'b'. A client can check any received range against its offset.
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + i % 26);
    return s;
}

// An absent or unparsable parameter yields `def`, so a bad query never fails the request.
std::size_t SizeParam(const httplib::Request& req, const char* name, std::size_t def) {
    if (!req.has_param(name)) return def;
    try {
        return static_cast<std::size_t>(std::stoull(req.get_param_value(name)));
    } catch (...) {
        return def;
    }
}

// Declares `declared` bytes but sends only `sent` of `data` before closing.
void SendShort(httplib::Response& res, std::string data, std::uint64_t declared, std::size_t sent,
               const char* type) {
    // Truncates to `sent` bytes but declares `declared`. The provider writes everything left from
    // the offset and returns false at the end, so the connection drops short of the declared
    // length. Default /fault/short declares 5000 and delivers 2500.
    data.resize(std::min(sent, data.size()));
    res.set_content_provider(static_cast<std::size_t>(declared), type,
                             [data](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 if (offset < data.size())
                                     return sink.write(data.data() + offset, data.size() - offset);
                                 return false;  // closes the connection early
                             });
}

// No length is declared; the body goes out in chunks of at most 4000 bytes. 5000 bytes is sent as
// 4000, then 1000, then done().
void SendChunked(httplib::Response& res, std::string data, const char* type) {
    res.set_chunked_content_provider(type, [data](std::size_t offset, httplib::DataSink& sink) {
        if (offset < data.size()) {
            const std::size_t n = std::min<std::size_t>(4000, data.size() - offset);
            return sink.write(data.data() + offset, n);
        }
        sink.done();
        return true;
    });
}

}  // namespace

// Decodes %XX only when two hex digits follow, so "%41b" becomes "Ab" while "%4" or "%zz" stay
// literal. '+' is not turned into a space. Works byte by byte, so binary values such as an info
// hash come out exact.
std::string PercentDecode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

DemoSite::DemoSite(DemoOptions options)
    : m_options(std::move(options)),
      m_faults(m_options.faults),
      m_server(std::make_unique<httplib::Server>()) {}

// The server stops first, then the book thread is joined before the seeder stops, since that
// thread may still be starting the seeder.
DemoSite::~DemoSite() {
    Stop();
    if (m_books.joinable()) m_books.join();
    m_seeder.Stop();
}

bool DemoSite::Prepare() {
    // Must come before PrepareInstaller, which uses libsodium hashing and signing.
    if (sodium_init() < 0) return false;
    const std::string data = WithTrailingSeparator(m_options.dataFolder);
    m_bookFolder = data + "books";
    m_torrentFolder = data + "torrents";
    if (CreateDirectoryChain(m_bookFolder) != qv::Result::Ok) {
        std::cerr << "quorvia-demo-site: cannot create " << m_bookFolder << "\n";
        return false;
    }
    if (!PrepareInstaller()) return false;
    m_passwordDigest = Md5Hex(m_options.accountPassword);
    // Routes capture `this` and read members at request time, so the digest and installer must be
    // ready before the port is bound.
    Route();
    // Binding happens here, while serving is left to Serve. A port failure returns before the book
    // thread starts, so the destructor's joinable check holds.
    if (!m_server->bind_to_port("127.0.0.1", m_options.port)) {
        std::cerr << "quorvia-demo-site: cannot listen on 127.0.0.1:" << m_options.port << "\n";
        return false;
    }
    // Writing the books takes a while on the first run only; pages are served meanwhile and
    // /demo/ready tells when the books, torrents and seeder are there.
    m_books = std::thread([this] { PrepareBooks(); });
    return true;
}

void DemoSite::PrepareBooks() {
    // Any failure returns without setting m_ready, so /demo/ready, /demo/status and torrent
    // downloads keep answering 503.
    if (!EnsureDemoPdfs(m_bookFolder)) {
        std::cerr << "quorvia-demo-site: cannot write the sample books\n";
        return;
    }
    if (!m_seeder.MakeTorrents(m_bookFolder, m_torrentFolder, SiteRoot() + "/announce")) {
        std::cerr << "quorvia-demo-site: torrents not made (no BT kernel in this build)\n";
        return;
    }
    // A seeding failure is only reported; the site still turns ready with torrents to hand out.
    if (m_options.seed && !m_seeder.StartSeeding(m_bookFolder, m_torrentFolder))
        std::cerr << "quorvia-demo-site: seeding not started\n";
    m_ready = true;
}

bool DemoSite::PrepareInstaller() {
    unsigned char seed[crypto_sign_SEEDBYTES];
    // Without a configured seed, the seed is the hash of a fixed label, so the same key pair
    // results on every run.
    if (m_options.installerKeySeedHex.empty()) {
        const char label[] = "quorvia demo installer key";
        crypto_generichash(seed, sizeof seed, reinterpret_cast<const unsigned char*>(label), sizeof label - 1,
                           nullptr, 0);
    } else {
        std::size_t len = 0;
        // The length check rejects hex that decodes to fewer than the 32 seed bytes.
        if (sodium_hex2bin(seed, sizeof seed, m_options.installerKeySeedHex.c_str(),
                           m_options.installerKeySeedHex.size(), nullptr, &len, nullptr) != 0 ||
            len != sizeof seed) {
            std::cerr << "quorvia-demo-site: --installer-key wants 64 hex digits\n";
            return false;
        }
    }
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_seed_keypair(pk, sk, seed);
    // Seed and secret key are wiped as soon as they are no longer needed.
    sodium_memzero(seed, sizeof seed);
    if (m_options.installerFile.empty()) {
        m_installer = kDemoInstaller;
    } else if (!ReadWholeFile(m_options.installerFile, m_installer)) {
        std::cerr << "quorvia-demo-site: cannot read " << m_options.installerFile << "\n";
        return false;
    }
    // Signed for the version ver.txt announces, as the client checks it.
    m_signature = SignInstaller(TrimVersionText(m_options.versionText), m_installer, sk);
    sodium_memzero(sk, sizeof sk);
    // A given signature file replaces the computed signature, so the client can be served a
    // signature made by another key.
    if (!m_options.installerSignatureFile.empty() &&
        !ReadWholeFile(m_options.installerSignatureFile, m_signature)) {
        std::cerr << "quorvia-demo-site: cannot read " << m_options.installerSignatureFile << "\n";
        return false;
    }
    char hex[2 * crypto_sign_PUBLICKEYBYTES + 1];
    sodium_bin2hex(hex, sizeof hex, pk, sizeof pk);
    m_publicKeyHex = hex;
    // The public key goes to update-key.txt in the data folder as one hex line, where a client
    // setup can read it.
    const std::string keyFile = WithTrailingSeparator(m_options.dataFolder) + "update-key.txt";
    if (qv::Failed(WriteFileAtomic(keyFile, m_publicKeyHex + "\n"))) {
        std::cerr << "quorvia-demo-site: cannot write " << keyFile << "\n";
        return false;
    }
    return true;
}

void DemoSite::Serve() { m_server->listen_after_bind(); }

void DemoSite::Stop() {
    if (m_server) m_server->stop();
}

void DemoSite::SendFile(const httplib::Request& req, httplib::Response& res, const std::string& data,
                        const std::string& type, bool isTorrent) {
    // A copy taken under the lock, so the checks below run unlocked while /demo/fault may change
    // the set.
    const std::set<std::string> f = Faults();
    // Faults are checked in this fixed order and the first present wins: 404, 500, garbage torrent
    // (torrent routes only), nolength, short, huge. "short" sends half the bytes; "huge" sends all
    // of them under a 10 GiB length.
    if (f.count("404")) {
        res.status = 404;
        res.set_content("not found", kText);
    } else if (f.count("500")) {
        res.status = 500;
        res.set_content("server error", kText);
    } else if (isTorrent && f.count("garbage-torrent")) {
        res.set_content("this is not a torrent file\x01\x02\x03", type.c_str());
    } else if (f.count("nolength")) {
        SendChunked(res, data, type.c_str());
    } else if (f.count("short")) {
        SendShort(res, data, data.size(), data.size() / 2, type.c_str());
    } else if (f.count("huge")) {
        SendShort(res, data, kHugeLength, data.size(), type.c_str());
    } else {
        res.set_content(data, type.c_str());
    }
}

std::set<std::string> DemoSite::Faults() const {
    std::lock_guard<std::mutex> lock(m_faultMutex);
    return m_faults;
}

void DemoSite::Route() {
    httplib::Server& s = *m_server;
    const std::string root = SiteRoot();
    if (m_options.delayMs > 0) {
        const int ms = m_options.delayMs;
        // Runs before every route, including /demo/ready. Returning Unhandled lets normal routing
        // continue after the sleep.
        s.set_pre_routing_handler([ms](const httplib::Request&, httplib::Response&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            return httplib::Server::HandlerResponse::Unhandled;
        });
    }

    s.Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/index.html"); });
    s.Get("/index.html", [root](const httplib::Request&, httplib::Response& res) {
        res.set_content(IndexPage(root), kHtml);
    });
    // Six ad strip pages, each at /bt/NAME.htm.
    for (const char* ad : {"foot_ad", "ad", "dd_ad", "share_ad", "option_ad", "ss_ad"}) {
        const std::string name = ad;
        s.Get("/bt/" + name + ".htm", [name](const httplib::Request&, httplib::Response& res) {
            res.set_content(AdStrip(name), kHtml);
        });
    }
    s.Get("/register.html", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(SimplePage("注册", "演示站不开放注册，请使用演示账号登录。"), kHtml);
    });
    s.Get("/article/index.html", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(SimplePage("文章", "如何发布一本电子书：在分享页制作种子，再上传到网站。"), kHtml);
    });
    s.Get("/article/8.html", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(SimplePage("登录帮助", "忘记密码时请联系网站管理员。"), kHtml);
    });
    s.Get("/quickread/",
          [](const httplib::Request&, httplib::Response& res) { res.set_content(QuickReadPage(), kHtml); });
    s.Get("/upload.php",
          [](const httplib::Request&, httplib::Response& res) { res.set_content(UploadPage({}), kHtml); });
    s.Post("/upload.php", [](const httplib::Request& req, httplib::Response& res) {
        std::string message = "没有收到种子文件。";
        if (req.has_file("torrent")) {
            const auto file = req.get_file_value("torrent");
            // A minimal torrent check: non-empty, starts with 'd' as a bencoded dictionary does,
            // and contains an "info" key. A missing file or a failed check answers 400.
            const bool looksLikeTorrent = !file.content.empty() && file.content.front() == 'd' &&
                                          file.content.find("4:info") != std::string::npos;
            message = looksLikeTorrent ? "上传成功，等待审核。" : "这不是一个有效的种子文件。";
            if (!looksLikeTorrent) res.status = 400;
        } else {
            res.status = 400;
        }
        res.set_content(UploadPage(message), kHtml);
    });
    s.Get("/passport.php", [](const httplib::Request& req, httplib::Response& res) {
        if (req.get_param_value("action") != "userinfo") {
            res.status = 404;
            res.set_content(SimplePage("我的账户", "未知的操作。"), kHtml);
            return;
        }
        res.set_content(UserInfoPage(), kHtml);
    });
    s.Get("/search.php", [root](const httplib::Request& req, httplib::Response& res) {
        res.set_content(SearchPage(req.get_param_value("keyword"), root), kHtml);
    });
    // Matches /book/GROUP/ID_TOKEN.html. The token is only pattern-checked.
    s.Get(R"(/book/(\d+)/(\d+)_([A-Za-z0-9+/=]+)\.html)",
          [root](const httplib::Request& req, httplib::Response& res) {
              const DemoBook* book = FindDemoBook(std::atoi(req.matches[2].str().c_str()));
              // The group must equal id / 1000, so book 2345 is found only under /book/2/ and 1001
              // only under /book/1/.
              if (!book || std::to_string(book->id / 1000) != req.matches[1].str()) {
                  res.status = 404;
                  res.set_content(SimplePage("找不到这本书", "请检查链接。"), kHtml);
                  return;
              }
              res.set_content(BookPage(*book, root), kHtml);
          });
    s.Get("/comment.php", [](const httplib::Request& req, httplib::Response& res) {
        const std::string id = req.get_param_value("bID");
        // The lookup may yield null for an unknown id; the raw id text goes along either way.
        res.set_content(CommentPage(FindDemoBook(std::atoi(id.c_str())), id), kHtml);
    });
    s.Get("/login.php", [this](const httplib::Request& req, httplib::Response& res) {
        const bool ok = req.get_param_value("un") == m_options.accountName &&
                        req.get_param_value("pass") == m_passwordDigest;
        // The answer is a tiny XML result, 1 for a match and 0 otherwise, with a CRLF line end.
        res.set_content(ok ? "<result>1</result>\r\n" : "<result>0</result>\r\n", kText);
    });
    s.Get("/bt/ver.txt", [this](const httplib::Request& req, httplib::Response& res) {
        SendFile(req, res, m_options.versionText, kText, false);
    });
    s.Get("/bt/Setup.exe", [this](const httplib::Request& req, httplib::Response& res) {
        SendFile(req, res, m_installer, kBinary, false);
    });
    s.Get("/bt/Setup.exe.sig", [this](const httplib::Request& req, httplib::Response& res) {
        SendFile(req, res, m_signature, kBinary, false);
    });
    s.Get(R"(/bt/torrent/(\d+)\.torrent)", [this](const httplib::Request& req, httplib::Response& res) {
        std::string data;
        if (!m_ready) {
            res.status = 503;  // a torrent left from an earlier run may name another port
            res.set_content("preparing the sample books", kText);
            return;
        }
        // The digits from the path name the file in the torrent folder; a missing file gives 404
        // before any fault applies.
        if (!ReadWholeFile(WithTrailingSeparator(m_torrentFolder) + req.matches[1].str() + ".torrent",
                           data)) {
            res.status = 404;
            res.set_content("no such torrent", kText);
            return;
        }
        SendFile(req, res, data, kTorrentType, true);
    });
    s.Get("/announce", [this](const httplib::Request& req, httplib::Response& res) {
        DemoTracker::Announce a;
        // Splits the raw query and decodes each value with PercentDecode so the binary info_hash
        // and peer_id keep their exact bytes. An empty query is one empty pair, ignored, then the
        // loop stops.
        const auto q = req.target.find('?');
        const std::string query = q == std::string::npos ? std::string() : req.target.substr(q + 1);
        std::size_t pos = 0;
        while (pos <= query.size()) {
            const auto amp = query.find('&', pos);
            const std::string pair =
                query.substr(pos, amp == std::string::npos ? std::string::npos : amp - pos);
            const auto eq = pair.find('=');
            const std::string key = pair.substr(0, eq);
            const std::string value =
                eq == std::string::npos ? std::string() : PercentDecode(pair.substr(eq + 1));
            if (key == "info_hash")
                a.infoHash = value;
            else if (key == "peer_id")
                a.peerId = value;
            else if (key == "port")
                a.port = std::atoi(value.c_str());
            else if (key == "left")
                a.left = std::atoll(value.c_str());
            else if (key == "event")
                a.event = value;
            else if (key == "numwant")
                a.numWant = std::max(0, std::atoi(value.c_str()));
            if (amp == std::string::npos) break;
            pos = amp + 1;
        }
        // The peer address comes from the connection, not from any query parameter.
        a.ip = req.remote_addr;
        res.set_content(m_tracker.HandleAnnounce(a), "text/plain");
    });

    s.Get("/demo/ready", [this](const httplib::Request&, httplib::Response& res) {
        res.status = m_ready ? 200 : 503;
        res.set_content(m_ready ? "ready\n" : "preparing the sample books\n", kText);
    });
    s.Get("/demo/status", [this](const httplib::Request&, httplib::Response& res) {
        if (!m_ready) {
            res.status = 503;
            return;
        }
        // One line per seeded book: its info hash and the peers the tracker knows for it.
        std::string text;
        for (const auto& hex : m_seeder.InfoHashes()) {
            std::string raw;
            // Turns the 40-digit hex hash into its 20 raw bytes, the form the announce route
            // stores, so the tracker lookup matches.
            for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
                raw += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
            text += hex + " " + std::to_string(m_tracker.PeerCount(raw)) + "\n";
        }
        res.set_content(text, kText);
    });

    // Switches the faults of /bt/ files while the site runs: set=NAME, clear=NAME or clear=all.
    s.Get("/demo/fault", [this](const httplib::Request& req, httplib::Response& res) {
        // Both parameters may appear at once. "set" runs first, so set=x&clear=x leaves x off. The
        // reply lists the active faults sorted, since they are kept in a std::set.
        std::lock_guard<std::mutex> lock(m_faultMutex);
        if (req.has_param("set")) m_faults.insert(req.get_param_value("set"));
        if (req.has_param("clear")) {
            const std::string name = req.get_param_value("clear");
            if (name == "all")
                m_faults.clear();
            else
                m_faults.erase(name);
        }
        std::string text;
        for (const auto& f : m_faults) text += f + "\n";
        res.set_content(text, kText);
    });

    // Fault paths for the tests of the client's HTTP code.
    s.Get(R"(/fault/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        // Any numeric status is echoed, letting client tests see arbitrary codes.
        res.status = std::atoi(req.matches[1].str().c_str());
        res.set_content("status " + req.matches[1].str(), kText);
    });
    s.Get("/fault/body", [](const httplib::Request& req, httplib::Response& res) {
        // An exact body with its length; status=206 answers as a partial response.
        const std::size_t size = SizeParam(req, "size", 10000);
        if (req.get_param_value("status") == "206") {
            res.status = 206;
            // For size 100 this gives "bytes 0-99/100". Size 0 gives "bytes 0-0/0".
            res.set_header("Content-Range",
                           "bytes 0-" + std::to_string(size ? size - 1 : 0) + "/" + std::to_string(size));
        }
        const std::string body = Pattern(size);
        if (size == 0) {
            res.set_content(body, kBinary);  // httplib's providers never finish an empty body
            return;
        }
        res.set_content_provider(size, kBinary,
                                 [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                     // httplib asks for `length` bytes at `offset` within the
                                     // declared size, and the pattern body covers them all.
                                     return sink.write(body.data() + offset, length);
                                 });
    });
    s.Get("/fault/nolength", [](const httplib::Request& req, httplib::Response& res) {
        SendChunked(res, Pattern(SizeParam(req, "size", 5000)), kBinary);
    });
    s.Get("/fault/short", [](const httplib::Request& req, httplib::Response& res) {
        const std::size_t size = SizeParam(req, "size", 5000);
        SendShort(res, Pattern(size), size, SizeParam(req, "send", size / 2), kBinary);
    });
    s.Get("/fault/huge", [](const httplib::Request&, httplib::Response& res) {
        SendShort(res, Pattern(4096), kHugeLength, 4096, kBinary);
    });
    s.Get("/fault/slow", [](const httplib::Request& req, httplib::Response& res) {
        const std::size_t size = SizeParam(req, "size", 100000);
        // A zero chunk is raised to 1 so each write makes progress.
        const std::size_t chunk = std::max<std::size_t>(1, SizeParam(req, "chunk", 1024));
        const auto pause = std::chrono::milliseconds(SizeParam(req, "ms", 100));
        const std::string body = Pattern(size);
        if (size == 0) {
            res.set_content(body, kBinary);  // httplib's providers never finish an empty body
            return;
        }
        res.set_content_provider(size, kBinary,
                                 [=](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                     std::this_thread::sleep_for(pause);
                                     // Each write waits `pause` first. Defaults of 100000 bytes in
                                     // 1024-byte chunks make 98 writes, about 9.8 seconds at 100
                                     // ms.
                                     return sink.write(body.data() + offset, std::min(chunk, size - offset));
                                 });
    });
    s.Get("/fault/delay", [](const httplib::Request& req, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(SizeParam(req, "ms", 1000)));
        res.set_content(Pattern(SizeParam(req, "size", 100)), kBinary);
    });
    s.Get("/fault/redirect", [](const httplib::Request& req, httplib::Response& res) {
        // Any `to` value is sent as the Location unchanged; without it the target is /index.html.
        res.set_redirect(req.has_param("to") ? req.get_param_value("to") : "/index.html", 302);
    });
    s.Get("/fault/lines", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(req.has_param("text") ? req.get_param_value("text") : "第一行\r\n第二行\r\n", kText);
    });
    s.Get("/fault/headers", [](const httplib::Request& req, httplib::Response& res) {
        // The request headers, one "Name: value" per line, for checks of what a client sends.
        std::string text;
        for (const auto& [name, value] : req.headers) text += name + ": " + value + "\n";
        res.set_content(text, kText);
    });
    // A member's page behind the session cookie /fault/session gives, as the site's account
    // pages are; /fault/frame?src=ADDRESS shows ADDRESS in a frame; /fault/members?count
    // tells how often the member page was asked for.
    s.Get("/fault/session", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Set-Cookie", std::string(kSessionCookie) + "; Path=/");
        res.set_content(SimplePage("已登录", "演示会话已开始。"), kHtml);
    });
    // Shared and atomic because the handler lambda is copied and requests may run on several
    // server threads at once.
    auto memberHits = std::make_shared<std::atomic<int>>(0);
    s.Get("/fault/members", [memberHits](const httplib::Request& req, httplib::Response& res) {
        if (req.has_param("count")) {
            res.set_content(std::to_string(memberHits->load()), kText);
            return;
        }
        // Counted before the cookie check, so refused requests count too, while count queries do
        // not.
        ++*memberHits;
        if (req.get_header_value("Cookie").find(kSessionCookie) == std::string::npos) {
            res.status = 403;
            res.set_content(SimplePage("请先登录", "这一页只对登录的用户开放。"), kHtml);
            return;
        }
        res.set_content(SimplePage("会员页", "欢迎回来。"), kHtml);
    });
    s.Get("/fault/frame", [](const httplib::Request& req, httplib::Response& res) {
        // The src value is HTML-escaped before it goes into the attribute, so quotes in it cannot
        // end the attribute.
        res.set_content("<!DOCTYPE html><html><body><p>外框</p><iframe src=\"" +
                            HtmlEscape(req.get_param_value("src")) + "\"></iframe></body></html>",
                        kHtml);
    });
    s.Get("/fault/garbage.torrent", [](const httplib::Request&, httplib::Response& res) {
        // Starts like a bencoded dictionary, but its info value is an integer and the dictionary
        // is never closed.
        res.set_content("d8:announce3:bad4:infoi1e", kTorrentType);
    });
}
