#pragma once

#include <string>
#include <vector>

// True when `word` stands whole, with the same letter case, anywhere after the program name.
bool IsSwitchPresent(const std::vector<std::string>& args, const std::string& word);

// The file-name argument: the first argument after the program name that does not
// begin with "-" or "/" and is not the value of one of Qt's options ("-platform xcb");
// nothing after --webEngineArgs (empty when there is none).
std::string FileNameArgument(const std::vector<std::string>& args);

// The books to read that the arguments name: each argument that is a "file://" address
// (decoded) or names a ".pdf" file (any letter case), made absolute against `currentFolder`;
// links, the install words, options and what follows --webEngineArgs are not books.
std::vector<std::string> BookFileArguments(const std::vector<std::string>& args, const std::string& currentFolder);

// What a start is asked to do before anything else happens: run, or only print the help
// or the version, or refuse an option it does not know (`badOption` names it).
struct StartOptions {
    enum class Action { Run, Help, Version, BadOption } action = Action::Run;
    std::string badOption;
};

// Options are arguments that begin with "-": --help/-h, --version, and Qt's own
// (-platform NAME, -style=NAME, -reverse, ...), which the toolkit takes itself. Everything
// after --webEngineArgs belongs to the web engine.
StartOptions ParseStartOptions(const std::vector<std::string>& args);

// The text of `quorvia --help`.
std::string StartUsageText();
