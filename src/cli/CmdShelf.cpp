// quorvia-cli shelf: the client's downloads without its window. The same engine restores
// download.xml's tasks, finishes the unfinished ones onto the shelf and seeds up to six
// books, until Ctrl+C or SIGTERM.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

#include "bt/BtKernelStartup.h"
#include "bt/DLBT.h"
#include "cli/CliCommand.h"
#include "downloads/TaskEngine.h"
#include "library/Library.h"
#include "platform/StopRequest.h"
#include "settings/IniFile.h"
#include "util/AppPath.h"
#include "util/FolderLock.h"
#include "util/Format.h"

namespace {

// Every state other than running, paused and failed prints as "stopped".
const char* StateText(TaskState state) {
    switch (state) {
        case TaskState::Running:
            return "downloading";
        case TaskState::Paused:
            return "paused";
        case TaskState::Failed:
            return "failed";
        default:
            return "stopped";
    }
}

// Tells on stdout what the engine does; failures go to stderr.
class Printer : public ITaskListener {
public:
    explicit Printer(CTaskEngine& engine) : m_engine(engine) {}
    // Stdout is flushed so the line shows at once, even when output goes to a pipe.
    void OnBookShelved(const tag_BookRecord& book, bool seeding) override {
        std::printf("shelved: 《%s》 %s%s\n", book.bookName.c_str(), book.file.c_str(),
                    seeding ? " (seeding)" : "");
        std::fflush(stdout);
    }
    void OnFailure(const std::string& text) override {
        std::fprintf(stderr, "quorvia-cli: shelf: %s\n", text.c_str());
    }
    void PrintProgress() const {
        // Task(id) is dereferenced without a check, so each id that TaskIds returns must name a
        // live task during this pass.
        for (const RecordId& id : m_engine.TaskIds()) {
            const TaskStatus& t = *m_engine.Task(id);
            // Unknown figures print as "-": each optional is formatted only when set, and the
            // seeds column needs both counts.
            const std::string size = t.totalBytes ? FormatSize(*t.totalBytes) : "-";
            const std::string speed =
                t.downloadSpeed ? FormatSize(static_cast<std::uint64_t>(*t.downloadSpeed)) + "/s" : "-";
            const std::string seeds =
                t.connectedSeeds && t.connectedPeers
                    ? std::to_string(*t.connectedSeeds) + "/" + std::to_string(*t.connectedPeers)
                    : "-";
            std::printf("task: 《%s》 %s %d%% %s %s seeds %s\n", t.bookName.c_str(), StateText(t.state),
                        t.progress, size.c_str(), speed.c_str(), seeds.c_str());
        }
        std::printf("seeding: %d\n", m_engine.SharingCount());
        std::fflush(stdout);
    }

private:
    CTaskEngine& m_engine;
};

int Shelf(const std::vector<std::string>& args) {
    int printEvery = 5;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // "--interval" with no value after it falls to the else branch and is reported as an
        // unknown argument.
        if (args[i] == "--interval" && i + 1 < args.size()) {
            try {
                printEvery = std::stoi(args[++i]);
            } catch (...) {
                // A non-number becomes 0 so the range check reports it; note that std::stoi takes
                // "5s" as 5.
                printEvery = 0;
            }
            if (printEvery < 1 || printEvery > 3600)
                return CliUsageError("shelf: --interval needs a number of seconds from 1 to 3600");
        } else {
            return CliUsageError("shelf: unknown argument " + args[i]);
        }
    }
    const std::string folder = CIOUti::GetAppPath();
    CFolderLock lock(folder);
    // Only kTaken and kBlocked stop the command. The lock object stays in scope until Shelf
    // returns.
    const CFolderLock::State locked = lock.Acquire();
    if (locked == CFolderLock::State::kTaken) {
        std::cerr << "quorvia-cli: shelf: the client (or another quorvia-cli shelf) is running for the "
                     "program folder "
                  << folder << "; end it first\n";
        return 1;
    }
    if (locked == CFolderLock::State::kBlocked) {
        std::cerr
            << "quorvia-cli: shelf: the lock file " << folder << CFolderLock::kFileName
            << " cannot be opened (another account's file, or not a plain file), so there is no telling "
               "whether the client is running for the program folder; remove it first\n";
        return 1;
    }

    const qv::platform::CStopRequest stop;
    CIniFile& ini = TheIni();
    ini.SetFileName(folder + "conf.ini");
    ini.ReadIniFile();
    // conf.ini is read before the kernel starts, so the kernel can take its port and network
    // switches.
    StartBtKernel();

    CLibrary library;
    const LibraryOpenResult opened = library.Open();
    // A message is printed even when opening went on; only an unreadable or uncreatable library
    // ends the command, after the kernel is shut down.
    if (!opened.message.empty()) std::cerr << "quorvia-cli: shelf: " << opened.message << "\n";
    if (opened.status == LibraryOpenStatus::kUnreadable ||
        opened.status == LibraryOpenStatus::kCannotCreate) {
        DLBT_Shutdown();
        return 1;
    }

    // The closing workers only set a flag; the loop below runs what follows a close.
    std::atomic<bool> closed{false};
    {
        // The engine and printer live in this block, so both are destroyed before the kernel shuts
        // down and the library closes below.
        CTaskEngine engine(library, [&closed] { closed = true; });
        Printer printer(engine);
        engine.AddListener(&printer);
        engine.RestoreTasks();
        engine.SeedShelf();
        std::printf("tasks: %d, seeding: %d\n", engine.TaskCount(), engine.SharingCount());
        std::fflush(stdout);

        using Clock = std::chrono::steady_clock;
        // nextTick moves by whole seconds from its own value, not from now. After a stall, several
        // ticks run on successive 100 ms passes to catch up.
        auto nextTick = Clock::now();
        int ticks = 0;
        while (!stop.Requested()) {
            // exchange(false) reads and clears the flag in one step, so a close signalled between
            // a read and a clear is not lost.
            if (closed.exchange(false)) engine.OnReleasesFinished();
            if (Clock::now() >= nextTick) {
                nextTick += std::chrono::seconds(1);
                engine.Tick(true, true);
                // With printEvery 5, progress prints on ticks 5, 10, 15 and so on, every five
                // seconds.
                if (++ticks % printEvery == 0) printer.PrintProgress();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        std::printf("ending: closing the downloads\n");
        std::fflush(stdout);
        engine.ReleaseAllDownloaders();
        // The listener is removed only after the downloads are released, while the printer still
        // exists.
        engine.RemoveListener(&printer);
    }
    // The kernel is fully shut down before the library is closed.
    DLBT_PreShutdown();
    DLBT_Shutdown();
    library.Close();
    std::printf("ended\n");
    return 0;
}

CliCommandRegistrar registrar(
    "shelf", "shelf [--interval N]",
    "Runs the client's downloads without a window: restores the unfinished tasks of\n"
    "the program folder's download.xml (those the client would start), moves each\n"
    "one onto the shelf when it has finished, and seeds up to six books of the shelf,\n"
    "as the client does. conf.ini's port and network switches apply.\n"
    "\n"
    "  --interval N   seconds between progress lines (default 5)\n"
    "\n"
    "Ctrl+C or SIGTERM ends it cleanly: every download is closed with its resume data\n"
    "and the library is saved. It refuses to run (exit status 1) while the client runs\n"
    "for the same program folder, and the client refuses while it runs.\n",
    Shelf);

}  // namespace
