// What both programs answer to --help, help COMMAND and a wrong option, run as a user would.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "TestSupport.h"
#include "app/CommandLine.h"

using namespace testsupport;
using namespace std::chrono_literals;

namespace {

// `code` is the status that ChildProcess::Wait returns for the run.
struct Outcome {
    int code;
    std::string output;  // stdout and stderr together
};

// Each run gets its own temporary folder with QUORVIA_HOME inside it, so runs never share settings
// or files; the output file is read only after Wait.
Outcome RunProgram(const std::string& program, const std::vector<std::string>& args) {
    TempDir dir;
    ChildProcess p(BinDir() + "/" + program, args, {{"QUORVIA_HOME", dir / "home"}}, dir / "out.txt");
    const int code = p.Wait(30s);
    return {code, ReadFile(dir / "out.txt")};
}

// getline drops each line break, so "a\nb\n" gives two lines and a last line without a break still
// counts.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The option names ("-o", "--tracker") of a usage line.
std::vector<std::string> OptionsOf(const std::string& usage) {
    // Example: "add FILE [-o DIR] [--tracker URL]." gives "-o" and "--tracker"; "URL]." loses the
    // dot and bracket and, like "DIR", is no option.
    std::vector<std::string> options;
    std::istringstream in(usage);
    for (std::string word; in >> word;) {
        while (!word.empty() && (word.front() == '[')) word.erase(0, 1);
        while (!word.empty() && (word.back() == ']' || word.back() == '.')) word.pop_back();
        // Length above 1 keeps a bare "-" out of the options.
        if (word.size() > 1 && word[0] == '-') options.push_back(word);
    }
    return options;
}

}  // namespace

// Help wins over an unknown option wherever it stands, Version does not, the first unknown option
// is the one reported, Qt's options with their values pass, and a bare "-" is no option.
TEST(StartOptions, HelpVersionQtOptionsAndStrangers) {
    using A = StartOptions::Action;
    struct Case {
        std::vector<std::string> args;
        A action;
        std::string bad;
    } cases[] = {
        {{"quorvia"}, A::Run, ""},
        {{"quorvia", "quvo://abc"}, A::Run, ""},
        {{"quorvia", "install"}, A::Run, ""},
        {{"quorvia", "--help"}, A::Help, ""},
        {{"quorvia", "quvo://abc", "-h"}, A::Help, ""},
        {{"quorvia", "--bogus", "--help"}, A::Help, ""},
        {{"quorvia", "--version"}, A::Version, ""},
        {{"quorvia", "-platform", "offscreen", "-style=fusion", "--reverse", "quvo://x"}, A::Run, ""},
        {{"quorvia", "-platform"}, A::Run, ""},
        {{"quorvia", "--webEngineArgs", "--no-sandbox"}, A::Run, ""},
        {{"quorvia", "--bogus"}, A::BadOption, "--bogus"},
        {{"quorvia", "-x", "-y"}, A::BadOption, "-x"},
        {{"quorvia", "--version", "-reverse=1"}, A::BadOption, "-reverse=1"},
        {{"quorvia", "-"}, A::Run, ""},
    };
    for (const auto& c : cases) {
        const StartOptions o = ParseStartOptions(c.args);
        // The last argument tells the failing case apart in the message.
        EXPECT_EQ(o.action, c.action) << c.args.back();
        EXPECT_EQ(o.badOption, c.bad) << c.args.back();
    }
}

// The link is the first argument that is neither an option nor the value Qt takes with one.
TEST(StartOptions, FileNameArgumentSkipsQtOptionValues) {
    // With two plain arguments the table expects the later one; everything after --webEngineArgs,
    // and the value after a Qt option such as -qwindowgeometry, is never taken.
    struct Case {
        std::vector<std::string> args;
        std::string file;
    } cases[] = {
        {{"quorvia", "quvo://abc"}, "quvo://abc"},
        {{"quorvia", "-platform", "xcb", "quvo://abc"}, "quvo://abc"},
        {{"quorvia", "--style", "fusion", "-display", ":1", "quvo://abc"}, "quvo://abc"},
        {{"quorvia", "-style=fusion", "quvo://abc"}, "quvo://abc"},
        {{"quorvia", "-reverse", "quvo://abc"}, "quvo://abc"},
        {{"quorvia", "-platform", "xcb"}, ""},
        {{"quorvia", "/home/a.pdf", "book.pdf"}, "book.pdf"},
        {{"quorvia", "--webEngineArgs", "x", "quvo://abc"}, ""},
        {{"quorvia", "-qwindowgeometry", "100x100", "install"}, "install"},
    };
    for (const auto& c : cases) EXPECT_EQ(FileNameArgument(c.args), c.file) << c.args[1];
}

// The books to read: PDF files by path (relative to where the program was started) or by
// the file:// address a desktop hands over; links, options and other words are not books.
TEST(StartOptions, BookFileArgumentsAreThePdfFilesNamed) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> books;
    } cases[] = {
        {{"quorvia", "/home/u/a.pdf"}, {"/home/u/a.pdf"}},
        {{"quorvia", "书/第一本.PDF", "../b.pdf"}, {"/work/书/第一本.PDF", "/b.pdf"}},
        {{"quorvia", "file:///home/u/%E4%B9%A6%20%E4%B8%80.pdf"}, {"/home/u/书 一.pdf"}},
        {{"quorvia", "file://localhost/srv/b.pdf"}, {"/srv/b.pdf"}},
        {{"quorvia", "quvo://abc", "install", "notes.txt", "-style", "x.pdf", "--webEngineArgs", "c.pdf"},
         {}},
        {{"quorvia", "file://otherhost/b.pdf"}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(BookFileArguments(c.args, "/work"), c.books) << c.args[1];
}

TEST(StartOptions, ClientAnswersWithoutStarting) {
    // Runs the installed program itself; --help must print exactly StartUsageText and name each
    // listed word.
    const Outcome help = RunProgram("quorvia", {"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.output, StartUsageText());
    for (const char* word : {"install", "uninstall", "--version", "QUORVIA_HOME", "quvo://"})
        EXPECT_NE(help.output.find(word), std::string::npos) << word;

    const Outcome version = RunProgram("quorvia", {"--version"});
    EXPECT_EQ(version.code, 0);
    // rfind with position 0 is a starts-with check.
    EXPECT_EQ(version.output.rfind("quorvia 1.", 0), 0u) << version.output;

    const Outcome bad = RunProgram("quorvia", {"--frobnicate", "quvo://x"});
    EXPECT_EQ(bad.code, 2);
    // An unknown option gives exit status 2 and a single line quoting the option.
    ASSERT_EQ(Lines(bad.output).size(), 1u) << bad.output;
    EXPECT_NE(bad.output.find("'--frobnicate'"), std::string::npos);
}

// Every sub-command: "help NAME" and "NAME --help" print the same text, which explains
// every option of its usage line; an unknown option is one line and exit status 2.
TEST(CliHelp, EveryCommandDescribesEveryOption) {
    const Outcome list = RunProgram("quorvia-cli", {"help"});
    ASSERT_EQ(list.code, 0);
    std::vector<std::string> usages;
    bool inCommands = false;
    // The command list is the block of two-space indented lines right after "commands:", ending at
    // the first line that is not indented.
    for (const auto& line : Lines(list.output)) {
        if (line == "commands:")
            inCommands = true;
        else if (inCommands && line.rfind("  ", 0) == 0)
            usages.push_back(line.substr(2));
        else if (inCommands)
            break;
    }
    // At least five commands, so a failed parse cannot make the loop below pass with no checks.
    ASSERT_GE(usages.size(), 5u) << list.output;
    for (const auto& usage : usages) {
        const std::string name = usage.substr(0, usage.find(' '));
        SCOPED_TRACE(name);
        const Outcome help = RunProgram("quorvia-cli", {"help", name});
        EXPECT_EQ(help.code, 0);
        // The help text must open with a usage line equal to the listed one.
        EXPECT_EQ(help.output.rfind("usage: quorvia-cli " + usage + "\n", 0), 0u) << help.output;
        const std::string details = help.output.substr(help.output.find('\n') + 1);
        // Each option of the usage line must appear indented by two spaces in the lines after it.
        for (const auto& option : OptionsOf(usage))
            EXPECT_NE(details.find("  " + option), std::string::npos) << option << " in\n" << help.output;
        EXPECT_EQ(RunProgram("quorvia-cli", {name, "--help"}).output, help.output);
        // "-h" after a plain argument still gives the same help text.
        EXPECT_EQ(RunProgram("quorvia-cli", {name, "x", "-h"}).output, help.output);

        const Outcome bad = RunProgram("quorvia-cli", {name, "--frobnicate"});
        EXPECT_EQ(bad.code, 2);
        EXPECT_EQ(Lines(bad.output).size(), 1u) << bad.output;
        EXPECT_NE(bad.output.find("--frobnicate"), std::string::npos) << bad.output;
    }
}

TEST(CliHelp, WrongTopLevelUseIsOneLine) {
    // No arguments, an unknown option, an unknown command and help on an unknown command each give
    // status 2 and one line.
    const std::vector<std::vector<std::string>> cases = {
        {}, {"--frobnicate"}, {"frobnicate"}, {"help", "nope"}};
    for (const auto& args : cases) {
        const Outcome r = RunProgram("quorvia-cli", args);
        EXPECT_EQ(r.code, 2) << r.output;
        EXPECT_EQ(Lines(r.output).size(), 1u) << r.output;
    }
    const Outcome version = RunProgram("quorvia-cli", {"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.output.rfind("quorvia-cli 1.", 0), 0u);
}

// The program folder's lock file cannot be opened (a folder stands in its place): neither
// program can tell whether the other runs, so both refuse, say why and touch nothing.
TEST(FolderLock, BothProgramsRefuseALockTheyCannotOpen) {
    TempDir dir;
    const std::string home = dir / "home";
    // A folder named like the lock file, so opening the lock fails.
    std::filesystem::create_directories(home + "/.quorvia.lock");
    ::mkdir((dir / "run").c_str(), 0700);
    // The save path points into the temporary folder, so nothing lands outside it.
    WriteFile(home + "/conf.ini", "[CONFIG]\nsavePath=" + dir / "save/" + "\nDHT=0\nUPnP=0\nLSD=0\n");
    // The XDG folders point into the temporary folder, so neither program reaches the user's own
    // runtime, config or data folders.
    const std::map<std::string, std::string> env{{"QUORVIA_HOME", home},
                                                 {"XDG_RUNTIME_DIR", dir / "run"},
                                                 {"XDG_CONFIG_HOME", dir / "config"},
                                                 {"XDG_DATA_HOME", dir / "data"}};

    ChildProcess shelf(BinDir() + "/quorvia-cli", {"shelf"}, env, dir / "shelf.log");
    // Status 1, and the log names the full path of the lock that could not be opened.
    EXPECT_EQ(shelf.Wait(30s), 1);
    EXPECT_NE(ReadFile(dir / "shelf.log").find(home + "/.quorvia.lock cannot be opened"), std::string::npos)
        << ReadFile(dir / "shelf.log");

    ChildProcess client(BinDir() + "/quorvia", {}, env, dir / "client.log");
    // It says why before its message box waits for the user.
    EXPECT_TRUE(WaitFor(
        [&] {
            // The client prints its reason in its own language before showing a message box, so
            // the test waits on the log instead of on an exit.
            return ReadFile(dir / "client.log").find("中的锁文件“.quorvia.lock”无法打开") !=
                   std::string::npos;
        },
        60s))
        << ReadFile(dir / "client.log");
    // The client would wait at its message box, so it is killed outright and reaped.
    client.Kill(SIGKILL);
    client.Wait(10s);
    // No download.xml in the home folder shows the client wrote nothing there.
    EXPECT_FALSE(std::filesystem::exists(home + "/download.xml"));
}
