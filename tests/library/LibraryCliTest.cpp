/*
 * Runs the quorvia-cli binary as a child process over a fixture library and checks its exit codes
 * and printed text. RunCli sends the program's output to a file, waits up to twenty seconds and
 * returns the exit code with that file's text. One test lists the books, the tasks and the whole
 * library. The other feeds a missing file, an unparsable file and an unknown subcommand. Both
 * tests also check that the library file on disk is left byte for byte as it was.
 */
#include "LibraryFixture.h"

using testsupport::BinDir;
using testsupport::ChildProcess;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

struct CliRun {
    int code;
    std::string output;
};

CliRun RunCli(const std::string& outFile, const std::vector<std::string>& args) {
    ChildProcess cli(BinDir() + "/quorvia-cli", args, {}, outFile);
    const int code = cli.Wait(std::chrono::seconds(20));
    return {code, ReadFile(outFile)};
}

}  // namespace

TEST_F(LibraryTest, CliListsRecordsWithoutChangingTheFile) {
    AddTask("1", "古典哲学", "论语.pdf");
    AddTask("2", "", "tab\there.pdf");
    lib.ShelveTask("1");
    lib.SetFileBookmark("/b/x.pdf", "4", 1);
    const std::string before = FileText();
    const std::string out = dir / "out.txt";

    CliRun books = RunCli(out, {"library", "books", path});
    EXPECT_EQ(books.code, 0) << books.output;
    // The books listing opens with its "# books:" header line.
    EXPECT_EQ(books.output.rfind("# books:", 0), 0u);
    // A book row is tab-separated: id, type, the shelving date as UTC, three empty columns, the
    // book name and the author.
    EXPECT_NE(books.output.find("1\t古典哲学\t" + UtcDateText() + "\t\t\t\t书1\t作者"), std::string::npos)
        << books.output;

    CliRun tasks = RunCli(out, {"library", "tasks", path});
    EXPECT_EQ(tasks.code, 0);
    // Task 2 has an empty type, so its row reads id, status 0, progress 42, size text, an empty
    // type column and then the name.
    EXPECT_NE(tasks.output.find("2\t0\t42\t5000 B\t\t书2"), std::string::npos) << tasks.output;
    // The file name holds a real tab, which is printed as backslash-t so the row still splits on
    // tabs.
    EXPECT_NE(tasks.output.find("tab\\there.pdf\n"), std::string::npos) << tasks.output;

    CliRun all = RunCli(out, {"library", path});
    EXPECT_EQ(all.code, 0);
    EXPECT_NE(all.output.find("# tasks:"), std::string::npos);
    EXPECT_NE(all.output.find("# bookmarks:"), std::string::npos);
    // A bookmark row gives the page first and then the file path.
    EXPECT_NE(all.output.find("\n4\t/b/x.pdf\n"), std::string::npos) << all.output;
    EXPECT_EQ(FileText(), before);
}

TEST_F(LibraryTest, CliErrorsForMissingAndBrokenFiles) {
    const std::string out = dir / "out.txt";
    WriteFile(dir / "broken.xml", "<DL><list>");
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* message;
    } cases[] = {
        {{"library", dir / "none.xml"}, 1, "library file not found"},
        {{"library", "books", dir / "broken.xml"}, 1, "library file cannot be read"},
        {{"library", "shelves", path}, 2, "unexpected argument"},
    };
    for (const auto& c : cases) {
        CliRun r = RunCli(out, c.args);
        EXPECT_EQ(r.code, c.code) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
    // Failing to parse the broken file must not rewrite it.
    EXPECT_EQ(ReadFile(dir / "broken.xml"), "<DL><list>");
}
