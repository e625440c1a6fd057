// Every command on a task in each state it can be in, against the real kernel: where the
// task ends up, whether it holds a downloader, what the library file keeps, and what the
// listeners hear.
#include <gtest/gtest.h>

#include <filesystem>
#include <span>

#include "BtTestSupport.h"
#include "EngineHarness.h"
#include "TestSupport.h"
#include "bt/DLBT.h"
#include "library/LibraryPaths.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "xml/XmlDocument.h"

using namespace std::chrono_literals;
using testsupport::WaitFor;
using testsupport::WriteFile;

namespace {

// These are the four commands the engine takes on a list of task ids. Name labels each one for
// failure messages.
enum class Command { Pause, Resume, Stop, Delete };

const char* Name(Command c) {
    switch (c) {
        case Command::Pause:
            return "pause";
        case Command::Resume:
            return "resume";
        case Command::Stop:
            return "stop";
        case Command::Delete:
            return "delete";
    }
    // This is reached only for a value outside the enum, since the switch returns for every
    // enumerator.
    return "?";
}

struct Case {
    TaskState from;
    Command command;
    // When gone is true, the fields to, open and status are not checked.
    bool gone;           // the task became a book in the recycle bin
    TaskState to;        // otherwise
    bool open;           // holds a downloader
    const char* status;  // in the library file
};

// Stop closes the downloader and stores status "1". Pause on a stopped task leaves it stopped with
// no downloader, while Resume opens it again. A delete from any state moves the book to the
// recycle bin.
constexpr Case kCases[] = {
    {TaskState::Running, Command::Pause, false, TaskState::Paused, true, "0"},
    {TaskState::Running, Command::Resume, false, TaskState::Running, true, "0"},
    {TaskState::Running, Command::Stop, false, TaskState::Stopped, false, "1"},
    {TaskState::Running, Command::Delete, true, {}, false, ""},
    {TaskState::Paused, Command::Pause, false, TaskState::Paused, true, "0"},
    {TaskState::Paused, Command::Resume, false, TaskState::Running, true, "0"},
    {TaskState::Paused, Command::Stop, false, TaskState::Stopped, false, "1"},
    {TaskState::Paused, Command::Delete, true, {}, false, ""},
    {TaskState::Stopped, Command::Pause, false, TaskState::Stopped, false, "1"},
    {TaskState::Stopped, Command::Resume, false, TaskState::Running, true, "0"},
    {TaskState::Stopped, Command::Stop, false, TaskState::Stopped, false, "1"},
    {TaskState::Stopped, Command::Delete, true, {}, false, ""},
    // Refused by the kernel: nothing but a delete changes it, and the file keeps "0".
    {TaskState::Failed, Command::Pause, false, TaskState::Failed, false, "0"},
    {TaskState::Failed, Command::Resume, false, TaskState::Failed, false, "0"},
    {TaskState::Failed, Command::Stop, false, TaskState::Failed, false, "0"},
    {TaskState::Failed, Command::Delete, true, {}, false, ""},
};

// The same commands given while a restored task's downloader is still being opened: the
// task ends as it would have, had the command come after. A task stopped meanwhile stays
// stopped even when the kernel then refuses it.
constexpr Case kWhileOpening[] = {
    {TaskState::Running, Command::Pause, false, TaskState::Paused, true, "0"},
    {TaskState::Running, Command::Resume, false, TaskState::Running, true, "0"},
    {TaskState::Running, Command::Stop, false, TaskState::Stopped, false, "1"},
    {TaskState::Running, Command::Delete, true, {}, false, ""},
    {TaskState::Paused, Command::Resume, false, TaskState::Running, true, "0"},
    {TaskState::Paused, Command::Stop, false, TaskState::Stopped, false, "1"},
    {TaskState::Stopped, Command::Resume, false, TaskState::Running, true, "0"},
    {TaskState::Stopped, Command::Delete, true, {}, false, ""},
    {TaskState::Failed, Command::Pause, false, TaskState::Failed, false, "0"},
    {TaskState::Failed, Command::Stop, false, TaskState::Stopped, false, "1"},
};

// For each case, the loop builds a fresh folder, torrent, half-written content and library file.
// It restores the task through a new harness, drives the task into its start state, clears what
// the listeners heard, gives the command, waits for opens and checks the result.
void RunCases(const Case* cases, std::size_t count, bool whileOpening) {
    // n is static so that file names stay unique across both tests. The name takes n before the
    // increment and the pattern seed takes it after: the first case writes cmd0.bin with seed 91.
    static int n = 0;
    for (const Case& c : std::span(cases, count)) {
        const std::string label = std::string(Name(c.command)) + " from state " +
                                  std::to_string(static_cast<int>(c.from)) +
                                  (whileOpening ? " while opening" : "");
        testsupport::TempDir dir;
        const std::string save = dir / "save/";
        // The save path is set before the library and engine exist, so that the task's content is
        // placed under save/<type>/.
        TheIni().SetString(kConfigSection, "savePath", save);
        // Half the content is there: the kernel finds something to check and goes on.
        const std::string name = "cmd" + std::to_string(n++) + ".bin";
        const std::string data = bttest::PatternBytes(1 << 20, 90 + n);
        WriteFile(dir / name, data);
        std::string torrent = dir / (name + ".torrent");
        bttest::MakeTorrentFile(dir / name, torrent, "");
        std::filesystem::create_directories(save + "其它类别");
        // The first half of the content sits under the folder named by the record's type
        // attribute, so the kernel finds data to check.
        WriteFile(save + "其它类别/" + name, data.substr(0, data.size() / 2));
        // For the Failed start, the record points at a file that is not a torrent, which the
        // kernel cannot open.
        if (c.from == TaskState::Failed) {
            torrent = dir / "bad.torrent";
            WriteFile(torrent, "not a torrent");
        }
        // Outside the opening cases, a stopped task is restored from status "1". In the opening
        // cases it starts as "0" and is stopped by a command while opening.
        const char* stored = c.from == TaskState::Stopped && !whileOpening ? "1" : "0";
        WriteFile(
            dir / "download.xml",
            std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\r\n<DL><list>") +
                "<task id=\"t\" torrent=\"" + torrent +
                "\" bookName=\"书\" bookID=\"9\" author=\"a\" type=\"其它类别\" status=\"" + stored +
                "\" size=\"1 MB\" progress=\"0\" file=\"\"/></list><fl></fl></DL>\r\n");
        CLibrary library;
        ASSERT_EQ(library.Open(dir / "download.xml").status, LibraryOpenStatus::kLoaded) << label;
        enginetest::EngineHarness harness(library);
        CTaskEngine& engine = *harness.engine;
        // RestoreTasks starts the open. Without WaitForOpens, the command below arrives while the
        // downloader is still opening.
        engine.RestoreTasks();
        // The open's outcome is taken in only by the event loop or a wait, so the task is
        // still opening until WaitForOpens.
        if (!whileOpening) engine.WaitForOpens();
        ASSERT_EQ(engine.TaskCount(), 1) << label;
        const std::vector<RecordId> task = {RecordId("t")};
        if (c.from == TaskState::Paused) engine.PauseTasks(task);
        if (c.from == TaskState::Stopped && whileOpening) engine.StopTasks(task);
        // The start state is checked only once opens are done, since an opening task may not show
        // it yet.
        if (!whileOpening) {
            ASSERT_EQ(engine.Task(task[0])->state, c.from) << label;
        }
        // The reset makes the checks count only what this command causes.
        harness.heard.Reset();

        switch (c.command) {
            case Command::Pause:
                engine.PauseTasks(task);
                break;
            case Command::Resume:
                engine.ResumeTasks(task);
                break;
            case Command::Stop:
                engine.StopTasks(task);
                break;
            case Command::Delete:
                engine.DeleteTasks(task);
                break;
        }
        // The wait takes in the outcome of every open, including one started by Resume, before the
        // state is checked.
        engine.WaitForOpens();

        // The task record's status attribute is read from the library document. The value comes
        // back empty once the record is gone.
        auto stored_status = [&] {
            std::string status;
            GetListItemAttribute(library.Document(), "list", "id", "t", "status", status);
            return status;
        };
        if (c.gone) {
            EXPECT_EQ(engine.TaskCount(), 0) << label;
            EXPECT_EQ(harness.heard.removed, 1) << label;
            // A deleted task's downloader is released in the background. The wait lasts up to 20s,
            // until no releases are pending and a shelved notice has arrived.
            ASSERT_TRUE(WaitFor(
                [&] { return engine.PendingReleases() == 0 && !harness.heard.shelved.empty(); }, 20s, true))
                << label;
            EXPECT_EQ(stored_status(), "") << label << ": the task record is gone";
            std::string type;
            // The task record is gone, but the book stays in the library with type set to the
            // recycle bin, and the shelved notice names that type.
            library.GetBookAttribute("t", "type", type);
            EXPECT_EQ(type, kRecycleBin) << label;
            EXPECT_EQ(harness.heard.shelved[0].first.type, kRecycleBin) << label;
            continue;
        }
        ASSERT_EQ(engine.TaskCount(), 1) << label;
        EXPECT_EQ(engine.Task(task[0])->state, c.to) << label;
        EXPECT_EQ(engine.Task(task[0])->open, c.open) << label;
        const DLBT_HANDLE h = engine.DownloaderOf(task[0]);
        EXPECT_EQ(h != nullptr, c.open) << label;
        if (h) {
            // A downloader that is still held is paused in the kernel exactly when the expected
            // state is Paused.
            EXPECT_EQ(DLBT_Downloader_IsPaused(h), c.to == TaskState::Paused ? 1 : 0) << label;
        }
        EXPECT_EQ(stored_status(), c.status) << label;
        // The message after << is built only when the check fails, which is when failures is
        // non-empty, so front() is only called then.
        EXPECT_TRUE(harness.heard.failures.empty()) << label << ": " << harness.heard.failures.front();
    }
}

TEST(EngineCommands, EachCommandInEachState) { RunCases(kCases, std::size(kCases), false); }

TEST(EngineCommands, EachCommandWhileTheDownloaderOpens) {
    RunCases(kWhileOpening, std::size(kWhileOpening), true);
}

}  // namespace
