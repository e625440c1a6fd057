// quorvia-demo-site: the book site on 127.0.0.1 for the demo and the integration tests.
#include <csignal>
#include <cstdio>
#include <iostream>
#include <thread>

#include <QGuiApplication>

#include "DemoSite.h"

namespace {

// Exit code 2 marks a usage error, distinct from 1 for a failed Prepare.
int Usage() {
    std::cerr << "usage: quorvia-demo-site --port PORT --data DIR [--fault NAME]... [--version-text V]\n"
                 "       [--installer-key HEXSEED] [--installer FILE] [--installer-signature FILE]\n"
                 "       [--account NAME:PASSWORD] [--no-seed]\n"
                 "faults: delay=MS 404 500 nolength short huge garbage-torrent (applied to /bt/ files)\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    DemoOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument and advances i. A flag at the very end gets an empty string, so
        // "--port" then yields 0 and fails the range check below.
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (arg == "--port") {
            // atoi gives 0 for text that is not a number, which the check below rejects.
            options.port = std::atoi(value().c_str());
        } else if (arg == "--data") {
            options.dataFolder = value();
        } else if (arg == "--fault") {
            const std::string f = value();
            // "delay=MS" sets the per-answer delay instead of joining the fault set, and
            // "delay=abc" gives 0.
            if (f.rfind("delay=", 0) == 0)
                options.delayMs = std::atoi(f.c_str() + 6);
            else
                options.faults.insert(f);
        } else if (arg == "--version-text") {
            options.versionText = value();
        } else if (arg == "--installer-key") {
            options.installerKeySeedHex = value();
        } else if (arg == "--installer") {
            options.installerFile = value();
        } else if (arg == "--installer-signature") {
            options.installerSignatureFile = value();
        } else if (arg == "--account") {
            const std::string a = value();
            const auto colon = a.find(':');
            // The split is at the first colon, so the password may itself contain colons.
            if (colon == std::string::npos) return Usage();
            options.accountName = a.substr(0, colon);
            options.accountPassword = a.substr(colon + 1);
        } else if (arg == "--no-seed") {
            options.seed = false;
        } else {
            return Usage();
        }
    }
    if (options.port <= 0 || options.port > 65535 || options.dataFolder.empty()) return Usage();

    // Every thread started from here on inherits the blocked stopSignals; one waiter handles them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // The mask is set before QGuiApplication and the server thread are created, so every later
    // thread inherits it. SIGTERM and SIGINT then stay pending until sigwait below takes them.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // Fonts for the sample books; no window is ever shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    DemoSite site(options);
    // Prepare prints its own message on stderr.
    if (!site.Prepare()) return 1;
    std::thread server([&site] { site.Serve(); });
    std::cout << "quorvia-demo-site: serving " << site.SiteRoot() << "\nupdate key: " << site.PublicKeyHex()
              << std::endl;
    int sig = 0;
    // Blocks until SIGTERM or SIGINT arrives. Stop then has to make Serve return, or the join
    // would wait forever.
    sigwait(&stopSignals, &sig);
    site.Stop();
    server.join();
    return 0;
}
