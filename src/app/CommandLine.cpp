/*
 * Reads the argument vector in three separate passes. ParseStartOptions decides whether to run,
 * print help or the version, or reject an unknown option. FileNameArgument picks the first plain
 * argument, and BookFileArguments collects the books to open. All three skip args[0] and stop at
 * --webEngineArgs, and they share OptionName and TakesNextArgument, so the value after one of Qt's
 * value-taking options is never read as a link or a file. StartUsageText holds the help text.
 */
#include "app/CommandLine.h"

#include <QString>
#include <QUrl>

#include "util/AsciiCase.h"
#include "util/FileSystem.h"
#include "util/Utf8Path.h"

// Index 1 skips the program name. The comparison is exact and case-sensitive, so "-x" does not
// match "--x".
bool IsSwitchPresent(const std::vector<std::string>& args, const std::string& word) {
    for (std::size_t i = 1; i < args.size(); ++i)
        if (args[i] == word) return true;
    return false;
}

namespace {

// Qt's standard options; those in the first list take a value (as the next argument or
// after "=").
constexpr const char* kQtOptionsWithValue[] = {"platform",
                                               "platformpluginpath",
                                               "platformtheme",
                                               "plugin",
                                               "qwindowgeometry",
                                               "qwindowicon",
                                               "qwindowtitle",
                                               "display",
                                               "geometry",
                                               "style",
                                               "stylesheet",
                                               "session",
                                               "name",
                                               "title",
                                               "visual",
                                               "qmljsdebugger"};
constexpr const char* kQtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};

// The `const auto&` parameter makes this an abbreviated function template, so the same code serves
// both option arrays.
bool IsOneOf(const std::string& name, const auto& list) {
    for (const char* item : list)
        if (name == item) return true;
    return false;
}

constexpr const char* kWebEngineArgs = "--webEngineArgs";

// An option's name without its dashes and "=value": Qt takes "-style x", "--style x" and
// "-style=x" alike.
std::string OptionName(const std::string& option, bool& hasValue) {
    // Callers must pass at least two characters with a leading dash, since option[1] is read.
    // "--style=fusion" gives "style" with hasValue true, and "-platform" gives "platform" with
    // hasValue false.
    std::string name = option.substr(option[1] == '-' ? 2 : 1);
    const auto eq = name.find('=');
    hasValue = eq != std::string::npos;
    if (hasValue) name.resize(eq);
    return name;
}

// True for a Qt option whose value is the next argument.
bool TakesNextArgument(const std::string& option) {
    // This guard ensures OptionName's read of option[1] stays in range.
    if (option.size() < 2 || option[0] != '-') return false;
    bool hasValue = false;
    const std::string name = OptionName(option, hasValue);
    // "-style=x" carries its own value, so the next argument is not taken; the same holds for any
    // name not in the value list.
    return !hasValue && IsOneOf(name, kQtOptionsWithValue);
}

}  // namespace

std::string FileNameArgument(const std::vector<std::string>& args) {
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == kWebEngineArgs) break;
        if (TakesNextArgument(a)) {
            // When the option is the last argument, the increment simply ends the loop.
            ++i;  // "-platform xcb": "xcb" is Qt's, not a link
            continue;
        }
        // Options and arguments that start with "/" are passed over, and the first remaining
        // argument wins.
        if (!a.empty() && a[0] != '-' && a[0] != '/') return a;
    }
    return {};
}

std::vector<std::string> BookFileArguments(const std::vector<std::string>& args,
                                           const std::string& currentFolder) {
    std::vector<std::string> books;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == kWebEngineArgs) break;
        if (TakesNextArgument(a)) {
            ++i;
            continue;
        }
        // Empty arguments and options that do not take the next argument (flags, unknown options,
        // "-x=y") are skipped here.
        if (a.empty() || a[0] == '-') continue;
        std::string path;
        // rfind with position 0 is a prefix test.
        if (a.rfind("file://", 0) == 0) {
            // A desktop hands a file over as "file:///path" (or "file://localhost/path").
            const QUrl url(QString::fromStdString(a));
            // Anything that is not a local file, or that names a host other than none or
            // "localhost", is dropped without a message.
            if (!url.isLocalFile() || (!url.host().isEmpty() && url.host() != QLatin1String("localhost")))
                continue;
            // FullyDecoded turns percent escapes into characters, so "%20" becomes a space.
            path = url.path(QUrl::FullyDecoded).toStdString();
        } else if (a.size() > 4 &&
                   EqualsIgnoringAsciiCase(std::string_view(a).substr(a.size() - 4), ".pdf")) {
            path = a;
        } else {
            continue;
        }
        if (path.empty()) continue;
        // Relative paths are joined to currentFolder, and lexically_normal then folds "." and
        // "..". For example, folder "/home/u" with "../b.pdf" gives "/home/u/../b.pdf", which
        // becomes "/home/b.pdf".
        if (path[0] != '/') path = WithTrailingSeparator(currentFolder) + path;
        books.push_back(PathUtf8(Utf8Path(path).lexically_normal()));
    }
    return books;
}

StartOptions ParseStartOptions(const std::vector<std::string>& args) {
    StartOptions result;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Non-options (links, files, install words) and a lone "-" are not this pass's concern.
        if (a.size() < 2 || a[0] != '-') continue;
        // Help returns at once, with an empty badOption, and overrides a version request or bad
        // option seen before it.
        if (a == "--help" || a == "-h") return {StartOptions::Action::Help, {}};
        // The loop goes on, so a later --help still wins, and a later unknown option replaces
        // Version with BadOption.
        if (a == "--version") {
            result.action = StartOptions::Action::Version;
            continue;
        }
        // Without this stop, --webEngineArgs itself and everything after it would be reported as
        // unknown options.
        if (a == kWebEngineArgs) break;
        bool hasValue = false;
        const std::string name = OptionName(a, hasValue);
        if (IsOneOf(name, kQtOptionsWithValue)) {
            // "-style fusion" takes "fusion" as the value, and "-style=fusion" takes nothing more.
            if (!hasValue) ++i;
            continue;
        }
        // Flags take no value, so "-reverse=1" falls through and is reported as unknown.
        if (!hasValue && IsOneOf(name, kQtFlags)) continue;
        // Only the first unknown option is kept as badOption.
        if (result.action != StartOptions::Action::BadOption) result = {StartOptions::Action::BadOption, a};
    }
    return result;
}

std::string StartUsageText() {
    return "usage: quorvia [OPTION]... [quvo://LINK | FILE.pdf... | install | uninstall]\n"
           "\n"
           "The Quorvia e-book client (悦卷阅读器). One instance runs per user: a second start\n"
           "hands its link to the running one, or brings its window up, and ends.\n"
           "\n"
           "  quvo://LINK    fetch the book the site link names and start its download\n"
           "  FILE.pdf       read the file in the reader (the first, when there are several)\n"
           "  install        register this program as the handler of quvo:// links for this\n"
           "                 user (a portable copy; the installed package needs no\n"
           "                 registration) and ask a running instance to exit\n"
           "  uninstall      remove that registration and ask a running instance to exit\n"
           "  -h, --help     print this help and exit\n"
           "  --version      print the version, the program folder and the assets folder,\n"
           "                 and exit\n"
           "\n"
           "Qt's standard options (-platform NAME, -style NAME, -reverse, ...) are accepted.\n"
           "\n"
           "Environment:\n"
           "  QUORVIA_HOME   the program folder (conf.ini, download.xml, Downloads/); without it\n"
           "                 the executable's folder when it is writable and not under /usr or\n"
           "                 /opt, else $XDG_DATA_HOME/Quorvia/\n"
           "\n"
           "Exit status: 0 on success, 1 when the settings could not be saved at the end or\n"
           "there is no private runtime folder to run in, 2 for an option it does not know.\n";
}
