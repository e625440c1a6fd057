// Starting programs without a shell: every argument arrives as it was given.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include "PlatformTestSupport.h"
#include "platform/Process.h"
#include "platform/ProcessMemory.h"

using namespace platformtest;

namespace {

// Arguments that a shell or a naive quoting would change.
const std::vector<std::string> kTrickyArgs = {
    "plain",
    "two words",
    "",
    "quote\"inside",
    "trailing backslash\\",
    "back\\\\slashes\\\" and quote",
    "C:\\Program Files\\x\\",
    "$HOME `id` ; & | > %PATH% *",
    "悦卷阅读器 quvo://5L2g5aW9",
};

std::string Lines(const std::vector<std::string>& args) {
    std::string out;
    for (const auto& a : args) out += a + "\n";
    return out;
}

}  // namespace

TEST(Process, RunAndWaitPassesEveryArgumentAndReturnsTheExitCode) {
    ScratchDir dir;
    const std::string out = dir / "args.txt";
    std::vector<std::string> args = {out, "7"};
    args.insert(args.end(), kTrickyArgs.begin(), kTrickyArgs.end());
    EXPECT_EQ(qv::platform::RunAndWait(ChildProgram(), args), 7);
    EXPECT_EQ(ReadText(out), Lines(kTrickyArgs));
}

TEST(Process, StartDetachedDoesNotWait) {
    ScratchDir dir;
    const std::string out = dir / "detached.txt";
    std::vector<std::string> args = {out, "0"};
    args.insert(args.end(), kTrickyArgs.begin(), kTrickyArgs.end());
    ASSERT_FALSE(qv::platform::StartDetached(ChildProgram(), args));
    // Readable, not merely there: under Wine the name appears while the child's rename still
    // holds the file, and a read then finds nothing.
    ASSERT_TRUE(PumpUntil([&] { return !ReadText(out).empty(); }, std::chrono::seconds(30)));
    EXPECT_EQ(ReadText(out), Lines(kTrickyArgs));
}

TEST(Process, MissingProgramIsReported) {
    ScratchDir dir;
    EXPECT_EQ(qv::platform::RunAndWait(dir / "no-such-program", {}), -1);
    EXPECT_TRUE(qv::platform::StartDetached(dir / "no-such-program", {"x"}));
}

TEST(Process, DownloadedProgramRunsOnceMadeRunnable) {
    ScratchDir dir;
    const std::string program = dir / "安装程序.exe";
    std::filesystem::copy_file(PathOf(ChildProgram()), PathOf(program));
#ifndef _WIN32
    // As a download arrives: no execute bit at all.
    std::filesystem::permissions(PathOf(program),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(qv::platform::RunAndWait(program, {dir / "out.txt", "3"}), -1);
#endif
    ASSERT_FALSE(qv::platform::MakeRunnable(program));
    EXPECT_EQ(qv::platform::RunAndWait(program, {dir / "out.txt", "3"}), 3);
    EXPECT_TRUE(qv::platform::MakeRunnable(dir / "missing.exe"));
}

#ifndef _WIN32
// A started program (the browser, the installer) gets standard input, output and error,
// and no other descriptor of ours, not even one opened without close-on-exec.
TEST(Process, StartedProgramsGetNoDescriptorOfOurs) {
    ScratchDir dir;
    const int held = ::open((dir / "held").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(held, 3);
    // $1: where to say whether the shell has our descriptor.
    const std::string script =
        "if test -e /proc/$$/fd/" + std::to_string(held) +
        "; then r=inherited; else r=closed; fi; echo $r > \"$1.part\"; mv \"$1.part\" \"$1\"";
    EXPECT_EQ(qv::platform::RunAndWait("sh", {"-c", script, "sh", dir / "waited.txt"}), 0);
    EXPECT_EQ(ReadText(dir / "waited.txt"), "closed\n");
    ASSERT_FALSE(qv::platform::StartDetached("sh", {"-c", script, "sh", dir / "detached.txt"}));
    ASSERT_TRUE(PumpUntil([&] { return !ReadText(dir / "detached.txt").empty(); }, std::chrono::seconds(30)));
    EXPECT_EQ(ReadText(dir / "detached.txt"), "closed\n");
    ::close(held);
}
#endif

// The resident memory counts what the process has written into.
TEST(Process, ResidentBytesCountsWhatIsWritten) {
    const std::uint64_t before = qv::platform::ResidentBytes();
    ASSERT_GT(before, 0u);
    std::vector<char> block(64u << 20, 1);
    EXPECT_GE(qv::platform::ResidentBytes(), before + (48u << 20));
    EXPECT_EQ(block[block.size() / 2], 1);
}
