// A stand-in running instance for the channel tests: it takes the instance lock,
// listens, and writes every request it receives to a log file.
//   instance-receiver LOG [--no-listen | --busy]
// --busy: once ready, it does not look at its channel (its thread is busy, as a window
// thread can be) until the test creates LOG.release.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "platform/InstanceChannel.h"

namespace {

class LogReceiver : public IInstanceRequestReceiver {
public:
    explicit LogReceiver(std::string log) : m_log(std::move(log)) {}

    void OnCopyData(unsigned long code, const std::string& data) override {
        const std::string text = data.substr(0, data.find('\0'));
        // A link with "hold" in it keeps the sender waiting, as an open dialog would, until
        // the test creates LOG.release (or half a minute passes).
        if (text.find("hold") != std::string::npos) {
            Write("holding");
            QEventLoop loop;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                if (std::ifstream(m_log + ".release")) loop.quit();
            });
            poll.start(20);
            QTimer::singleShot(30000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        Write("copydata " + std::to_string(code) + " " + std::to_string(data.size()) + " " +
              text.substr(0, 64));
    }

    void OnInstanceCommand(int id) override {
        Write("command " + std::to_string(id));
        if (id == kCmdExitApp) QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }

    void Write(const std::string& line) {
        std::ofstream out(m_log, std::ios::app);
        out << line << "\n";
    }

private:
    std::string m_log;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    QCoreApplication app(argc, argv);
    LogReceiver receiver(argv[1]);
    CInstanceLock lock;
    if (!lock.TryAcquire()) return 3;
    CInstanceServer server(&receiver);
    const std::string option = argc < 3 ? "" : argv[2];
    if (option != "--no-listen" && !server.Listen()) return 4;
    receiver.Write("ready");
    if (option == "--busy") {
        while (!std::ifstream(std::string(argv[1]) + ".release"))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        receiver.Write("idle");
    }
    return app.exec();
}
