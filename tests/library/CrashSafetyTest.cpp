// A child saving the library in a loop is killed at random moments; the file must
// always parse and hold one whole save.

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <thread>

#include "TestSupport.h"
#include "library/Library.h"
#include "library/LibraryWriter.h"
#include "xml/XmlDocument.h"

namespace fs = std::filesystem;
using testsupport::ChildProcess;
using testsupport::TempDir;

namespace {

constexpr int kBooks = 2000;
constexpr const char* kChildFlag = "--save-loop";
constexpr const char* kWriterChildFlag = "--save-loop-writer";

std::string Pad(long gen) { return std::string(static_cast<std::size_t>(gen % 50), 'x'); }

// The child: rewrites the file forever, one generation per save; with `writer`, the saves
// go to the writing worker as the client's do.
int SaveLoop(const std::string& path, bool writer) {
    CLibrary lib;
    CLibraryWriter worker(lib, [] {});
    if (writer) lib.SetWriter(&worker);
    if (lib.Open(path).status != LibraryOpenStatus::kLoaded) return 3;
    std::string text;
    lib.GetBookAttribute("b0", "gen", text);
    for (long gen = std::stol(text) + 1;; ++gen) {
        // Both attributes belong to one save; the file must never show one without the other.
        lib.SetBookAttribute("b0", "pad", Pad(gen), 0);
        lib.SetBookAttribute("b0", "gen", std::to_string(gen), 1);
        worker.OnWritesFinished();
    }
}

std::string InitialLibrary() {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\r\n<DL><list></list><fl>";
    for (int i = 0; i < kBooks; ++i) {
        const std::string n = std::to_string(i);
        text += "<f id=\"b" + n + "\" torrent=\"/s/torrent/" + n + ".torrent\" bookName=\"书名" + n +
                "\" bookID=\"" + n + "\" author=\"作者\" type=\"古典哲学\" file=\"/s/古典哲学/" + n +
                ".pdf\" date=\"2026-01-01\"" + (i == 0 ? " gen=\"0\" pad=\"\"" : "") + "/>";
    }
    return text + "</fl></DL>\r\n";
}

// The generation the file holds now, read without parsing the whole library; -1 when
// there is none (the file is replaced whole, so a read never sees half a save).
long GenerationOnDisk(const std::string& path) {
    const std::string text = testsupport::ReadFile(path);
    const auto at = text.find(" gen=\"");
    return at == std::string::npos ? -1 : std::atol(text.c_str() + at + 6);
}

}  // namespace

void KillSavingChildren(const char* childFlag) {
    TempDir dir;
    const std::string path = dir / "download.xml";
    testsupport::WriteFile(path, InitialLibrary());
    std::mt19937 rng{std::random_device{}()};
    long lastGen = 0;
    for (int round = 0; round < 50; ++round) {
        {
            ChildProcess child("/proc/self/exe", {childFlag, path});
            ASSERT_TRUE(child.started());
            // A loaded machine can take long to start the child and load the library: the
            // kill comes at a random moment once it is saving, not after a fixed start-up.
            ASSERT_TRUE(
                testsupport::WaitFor([&] { return GenerationOnDisk(path) > lastGen || !child.Running(); },
                                     std::chrono::seconds(60)));
            std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 200));
            ASSERT_TRUE(child.Running()) << "the saving child ended early";
            child.Kill(SIGKILL);
            child.Wait(std::chrono::seconds(10));
        }
        CXmlDocument doc;
        ASSERT_EQ(doc.Load(path), 1) << "round " << round << ": " << doc.GetLoadError();
        const auto books = ReadBookRecords(doc);
        ASSERT_EQ(books.size(), static_cast<std::size_t>(kBooks)) << "round " << round;
        EXPECT_EQ(books.back().bookName, "书名" + std::to_string(kBooks - 1));
        std::string gen, pad;
        GetListItemAttribute(doc, "fl", "id", "b0", "gen", gen);
        GetListItemAttribute(doc, "fl", "id", "b0", "pad", pad);
        const long g = std::stol(gen);
        EXPECT_GE(g, lastGen) << "round " << round;
        EXPECT_EQ(pad, Pad(g)) << "round " << round;
        lastGen = g;
    }
    EXPECT_GE(lastGen, 50) << "every child saved at least once";
    // Interrupted saves leave at most the temporary file of the last one.
    int leftovers = 0;
    for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.path().filename().string().rfind("download.xml.tmp", 0) == 0) ++leftovers;
    EXPECT_LE(leftovers, 1);
}

TEST(LibraryCrashSafety, KilledSavesLeaveOldOrNewContent) { KillSavingChildren(kChildFlag); }

// The same with the saves written by the worker the client uses.
TEST(LibraryCrashSafety, KilledWorkerSavesLeaveOldOrNewContent) { KillSavingChildren(kWriterChildFlag); }

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], kChildFlag) == 0) return SaveLoop(argv[2], false);
    if (argc == 3 && std::strcmp(argv[1], kWriterChildFlag) == 0) return SaveLoop(argv[2], true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
