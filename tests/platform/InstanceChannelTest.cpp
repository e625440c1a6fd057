// A second start of the real program against a running instance: links, show and exit
// requests arrive whole and in order, the sender waits for the handling, and bad or
// absent partners end it quietly.
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/InstanceRequests.h"
#include "settings/UrlScheme.h"
#include "util/Utf8Path.h"
#include "util/FileSystem.h"

using namespace testsupport;
using namespace std::chrono_literals;

namespace {

// The receiver's log lines for the three requests a second start sends.
const std::string kCopyData = "copydata " + std::to_string(kCopyDataLink) + " ";
const std::string kShow = "command " + std::to_string(kCmdShowMainWindow);
const std::string kExit = "command " + std::to_string(kCmdExitApp);

class InstanceChannel : public ::testing::Test {
protected:
    TempDir dir;
    std::map<std::string, std::string> env;
    std::string log;

    void SetUp() override {
        ::mkdir((dir / "run").c_str(), 0700);
        env = {{"XDG_RUNTIME_DIR", dir / "run"},
               {"XDG_CONFIG_HOME", dir / "config"},
               {"XDG_DATA_HOME", dir / "data"},
               {"QUORVIA_HOME", dir / "home"},
               {"QTWEBENGINE_DISABLE_SANDBOX", "1"}};
        log = dir / "log.txt";
    }

    std::unique_ptr<ChildProcess> StartReceiver(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args{log};
        args.insert(args.end(), extra.begin(), extra.end());
        auto receiver =
            std::make_unique<ChildProcess>(BinDir() + "/../tests-bin/instance-receiver", args, env);
        EXPECT_TRUE(WaitFor([&] { return ReadFile(log).find("ready") != std::string::npos; }, 10s));
        return receiver;
    }

    int RunQuorvia(const std::vector<std::string>& args, std::chrono::milliseconds timeout = 20s) {
        ChildProcess p(BinDir() + "/quorvia", args, env, dir / "second.log");
        const int rc = p.Wait(timeout);
        if (rc != 0) ADD_FAILURE() << "second instance said: " << ReadFile(dir / "second.log");
        return rc;
    }

    bool LogHas(const std::string& line) {
        return WaitFor([&] { return ReadFile(log).find(line + "\n") != std::string::npos; }, 10s);
    }
};

}  // namespace

TEST_F(InstanceChannel, ForwardsLinksShowAndExit) {
    auto receiver = StartReceiver();
    // Eleven characters: the running instance gets the link code and twelve bytes with the NUL.
    EXPECT_EQ(RunQuorvia({"quvo://abcd"}), 0);
    EXPECT_TRUE(LogHas(kCopyData + "12 quvo://abcd"));
    // A book to read goes as its absolute path, a line each; nothing at all shows the window.
    EXPECT_EQ(RunQuorvia({"book.pdf"}), 0);
    EXPECT_EQ(RunQuorvia({}), 0);
    EXPECT_EQ(RunQuorvia({"-reverse", "/home/a.pdf"}), 0);
    EXPECT_EQ(RunQuorvia({"notes.txt"}), 0);  // neither a link nor a book: show the window
    const std::string here = PathUtf8(std::filesystem::current_path()) + "/book.pdf\n";
    const std::string books = "copydata 1041 ";
    const std::string sequence = ReadFile(log);
    EXPECT_EQ(sequence, "ready\n" + kCopyData + "12 quvo://abcd\n" + books + std::to_string(here.size()) + " " +
                            here + "\n" + kShow + "\n" + books + "12 /home/a.pdf\n\n" + kShow + "\n");

    // Large and invalid-UTF-8 arguments arrive whole and the running side goes on.
    const std::string big = "quvo://" + std::string(100 * 1024, 'A');
    EXPECT_EQ(RunQuorvia({big}), 0);
    EXPECT_TRUE(LogHas(kCopyData + std::to_string(big.size() + 1) + " " + big.substr(0, 64)));
    EXPECT_EQ(RunQuorvia({"quvo://\xff\xfe\x80"}), 0);
    EXPECT_TRUE(LogHas(kCopyData + "11 quvo://\xff\xfe\x80"));

    // "install" and "uninstall" together: "install" decides, the running one is asked to exit.
    EXPECT_EQ(RunQuorvia({"install", "uninstall"}), 0);
    EXPECT_TRUE(LogHas(kExit));
    EXPECT_EQ(receiver->Wait(10s), 0);
    // The scheme entry is still there: "uninstall" was not carried out.
    EXPECT_TRUE(FileExists(dir / "data/applications/quorvia-quvo.desktop"));
}

TEST_F(InstanceChannel, SecondInstanceWaitsUntilTheLinkIsHandled) {
    auto receiver = StartReceiver();
    ChildProcess sender(BinDir() + "/quorvia", {"quvo://hold-me"}, env);
    // The receiver holds the link, like an open dialog: the sender must wait until it is let go.
    ASSERT_TRUE(LogHas("holding"));
    EXPECT_EQ(sender.Wait(500ms), -1) << "the sender left while the link was still held";
    WriteFile(log + ".release", "");
    EXPECT_EQ(sender.Wait(10s), 0);
    EXPECT_TRUE(LogHas(kCopyData + "15 quvo://hold-me"));
}

TEST_F(InstanceChannel, UninstallInSecondInstanceRemovesSchemeThenExits) {
    auto receiver = StartReceiver();
    EXPECT_EQ(RunQuorvia({"uninstall"}), 0);
    EXPECT_TRUE(LogHas(kExit));
    EXPECT_FALSE(FileExists(dir / "data/applications/quorvia-quvo.desktop"));
    EXPECT_EQ(receiver->Wait(10s), 0);
}

// A running instance that is busy for longer than a moment (a long task on its window's
// thread) takes the link when it gets to it: the sender keeps waiting.
TEST_F(InstanceChannel, BusyRunningInstanceTakesTheLinkLater) {
    auto receiver = StartReceiver({"--busy"});
    ChildProcess sender(BinDir() + "/quorvia", {"quvo://patience"}, env, dir / "second.log");
    // Longer than any fixed limit the sender could have had.
    EXPECT_EQ(sender.Wait(7s), -1) << "the sender gave up: " << ReadFile(dir / "second.log");
    WriteFile(log + ".release", "");
    EXPECT_EQ(sender.Wait(20s), 0) << ReadFile(dir / "second.log");
    EXPECT_TRUE(LogHas(kCopyData + "16 quvo://patience"));
}

// The lock is held but nobody listens (still starting, or ending): the sender waits while
// that instance lives; once it is gone, the sender runs as the first instance itself.
TEST_F(InstanceChannel, SenderRunsInPlaceOfAnInstanceThatEnded) {
    if (!std::getenv("DISPLAY")) env["QT_QPA_PLATFORM"] = "offscreen";
    ASSERT_EQ(CreateDirectoryChain(dir / "home"), qv::Result::Ok);
    WriteFile(dir / "home/conf.ini", LoopbackConfIni("http://127.0.0.1:" + std::to_string(FreeTcpPort())));
    auto receiver = StartReceiver({"--no-listen"});
    ChildProcess sender(BinDir() + "/quorvia", {"quvo://lost"}, env, dir / "second.log");
    EXPECT_EQ(sender.Wait(1500ms), -1) << "the sender left while the running instance lived";
    receiver->Kill(SIGKILL);
    EXPECT_EQ(receiver->Wait(10s), -1);
    // Now the first instance: it listens, answers, and exits when asked.
    ASSERT_TRUE(WaitFor([&] { return FileExists(dir / "run/quorvia/instance.sock"); }, 30s))
        << ReadFile(dir / "second.log");
    EXPECT_EQ(RunQuorvia({}), 0);
    EXPECT_TRUE(sender.Running());
    EXPECT_EQ(RunQuorvia({"install"}), 0);
    EXPECT_EQ(sender.Wait(30s), 0) << ReadFile(dir / "second.log");
    EXPECT_TRUE(FileExists(dir / "home/download.xml")) << "it ran as a full instance";
}

// Without XDG_RUNTIME_DIR and with the shared fallback folder in someone else's hands (a
// link planted there, or a folder another user owns), the instances meet in a private
// folder in the program folder: still exactly one runs. When even that cannot be had, the
// program refuses to start and says why.
TEST_F(InstanceChannel, RuntimeFolderInSomeoneElsesHands) {
    env["XDG_RUNTIME_DIR"] = "";  // none (the test runner may have one)
    env["TMPDIR"] = dir / "tmp";
    const std::string shared = dir / ("tmp/quorvia-" + std::to_string(::getuid()));
    ASSERT_EQ(CreateDirectoryChain(dir / "tmp/elsewhere"), qv::Result::Ok);
    struct Case {
        const char* what;
        std::function<bool()> plant;
    } cases[] = {
        {"a link", [&] { return ::symlink((dir / "tmp/elsewhere").c_str(), shared.c_str()) == 0; }},
        {"another user's folder",
         [&] { return ::mkdir(shared.c_str(), 0700) == 0 && ::chown(shared.c_str(), 65534, 65534) == 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(shared);
        std::filesystem::remove_all(dir / "home");
        ::unlink(log.c_str());
        if (!c.plant()) {
            ADD_FAILURE() << "cannot plant " << c.what << " (needs root for another user's folder)";
            continue;
        }
        auto receiver = StartReceiver();
        ChildProcess rival(BinDir() + "/../tests-bin/instance-receiver", {dir / "rival.txt"}, env);
        EXPECT_EQ(rival.Wait(10s), 3) << "a second receiver took the lock as well";
        EXPECT_EQ(RunQuorvia({"quvo://abcd"}), 0);
        EXPECT_TRUE(LogHas(kCopyData + "12 quvo://abcd"));
        EXPECT_TRUE(std::filesystem::is_directory(dir / "home/.instance"));
        EXPECT_EQ(RunQuorvia({"install"}), 0);
        EXPECT_EQ(receiver->Wait(10s), 0);
    }

    // The program folder's private folder is taken too: no start at all.
    if (!std::getenv("DISPLAY")) env["QT_QPA_PLATFORM"] = "offscreen";
    std::filesystem::remove_all(dir / "home");
    ASSERT_EQ(CreateDirectoryChain(dir / "home"), qv::Result::Ok);
    ASSERT_EQ(::symlink((dir / "tmp/elsewhere").c_str(), (dir / "home/.instance").c_str()), 0);
    ChildProcess refused(BinDir() + "/quorvia", {"quvo://abcd"}, env, dir / "refused.log");
    ASSERT_TRUE(
        WaitFor([&] { return ReadFile(dir / "refused.log").find("无法启动") != std::string::npos; }, 20s))
        << ReadFile(dir / "refused.log");
    // Its message box is up; it never became an instance.
    EXPECT_FALSE(FileExists(dir / "home/conf.ini"));
    EXPECT_FALSE(FileExists(dir / "home/download.xml"));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "tmp/elsewhere"));
    refused.Kill(SIGTERM);
    EXPECT_NE(refused.Wait(10s), 0);
}

TEST_F(InstanceChannel, FirstInstanceInstallAndUninstallShowNoWindow) {
    EXPECT_EQ(RunQuorvia({"install"}), 0);
    const std::string entry = dir / "data/applications/quorvia-quvo.desktop";
    EXPECT_TRUE(FileExists(entry));
    EXPECT_NE(ReadFile(dir / "config/mimeapps.list").find("x-scheme-handler/quvo=quorvia-quvo.desktop"),
              std::string::npos);
    EXPECT_EQ(RunQuorvia({"uninstall"}), 0);
    EXPECT_FALSE(FileExists(entry));
    EXPECT_FALSE(FileExists(dir / "home/conf.ini"));  // ended before settings were touched
}

TEST_F(InstanceChannel, RealFirstInstanceAnswersAndExits) {
    if (!std::getenv("DISPLAY")) env["QT_QPA_PLATFORM"] = "offscreen";
    // Every site address on a closed port of 127.0.0.1: its pages and the update check fail
    // at once, and nothing leaves this machine.
    ASSERT_EQ(CreateDirectoryChain(dir / "home"), qv::Result::Ok);
    WriteFile(dir / "home/conf.ini", LoopbackConfIni("http://127.0.0.1:" + std::to_string(FreeTcpPort())));
    ChildProcess first(BinDir() + "/quorvia", {}, env, dir / "first.log");
    ASSERT_TRUE(WaitFor([&] { return FileExists(dir / "run/quorvia/instance.sock"); }, 30s))
        << ReadFile(dir / "first.log");
    EXPECT_EQ(RunQuorvia({"quvo://abc"}), 0);  // forwarded and handled without a hang
    EXPECT_EQ(RunQuorvia({}), 0);
    EXPECT_TRUE(first.Running());
    EXPECT_EQ(RunQuorvia({"install"}), 0);
    EXPECT_EQ(first.Wait(30s), 0) << ReadFile(dir / "first.log");
}
