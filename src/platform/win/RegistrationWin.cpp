#include "platform/Registration.h"

#include "platform/win/RegistryKey.h"
#include "platform/win/WinText.h"

namespace qv::platform {

namespace {

using win::CRegistryKey;

// The user's own classes: writing HKEY_CLASSES_ROOT needs no more rights than this, and
// HKEY_CLASSES_ROOT shows it merged with the machine's.
constexpr const wchar_t* kClasses = L"Software\\Classes\\";
constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* kRunValue = L"QuorviaApp";
// The stored command is compared within this many bytes; the path within this many characters.
constexpr std::size_t kCommandReadBytes = 500;
constexpr std::size_t kMaxExePathChars = 490;

std::wstring ClassKey(const wchar_t* below) { return std::wstring(kClasses) + L"quvo" + below; }

bool SameIgnoringCase(const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                                  TRUE) == CSTR_EQUAL;
}

std::wstring ExeForRegistry(const std::string& exePath) {
    std::wstring exe = win::WithBackslashes(win::Widen(exePath));
    if (exe.size() > kMaxExePathChars) exe.resize(kMaxExePathChars);
    return exe;
}

}  // namespace

std::string BuildUrlSchemeCommand(const std::string& exePath) {
    std::wstring command = L"\"";
    for (const wchar_t c : ExeForRegistry(exePath)) {
        command += c;
        if (c == L'%') command += L'%';
    }
    command += L"\" \"%1\"";
    return win::Narrow(command);
}

std::error_code RegisterUrlScheme(const std::string& exePath) {
    CRegistryKey command;
    if (const auto ec = command.Create(HKEY_CURRENT_USER, ClassKey(L"\\shell\\open\\command"))) return ec;
    const std::wstring wanted = win::Widen(BuildUrlSchemeCommand(exePath));
    const auto stored = command.ReadText(nullptr, kCommandReadBytes);
    std::error_code result;
    if (!stored || !SameIgnoringCase(*stored, wanted)) {
        result = command.WriteText(nullptr, wanted);
        // A key that cannot be made is skipped with its values; the rest still goes in.
        CRegistryKey icon;
        if (!icon.Create(HKEY_CURRENT_USER, ClassKey(L"\\DefaultIcon")))
            (void)icon.WriteText(nullptr, ExeForRegistry(exePath));
        CRegistryKey scheme;
        if (!scheme.Create(HKEY_CURRENT_USER, ClassKey(L""))) {
            (void)scheme.WriteText(nullptr, L"URL: quvo Protocol");
            (void)scheme.WriteText(L"URL Protocol", L"");
        }
    }
    // Old DDE verbs would take the link away from the command line.
    CRegistryKey open;
    if (!open.Open(HKEY_CURRENT_USER, ClassKey(L"\\shell\\open"), KEY_READ | KEY_WRITE)) {
        ::RegDeleteTreeW(open.Handle(), L"ddexec");
        ::RegDeleteTreeW(open.Handle(), L"ddeexec");
    }
    return result;
}

std::error_code UnregisterUrlScheme() {
    CRegistryKey classes;
    // No classes of the user's own: nothing of ours to remove.
    if (const auto ec = classes.Open(HKEY_CURRENT_USER, L"Software\\Classes", KEY_READ | KEY_WRITE))
        return ec == std::errc::no_such_file_or_directory ? std::error_code() : ec;
    const LSTATUS rc = ::RegDeleteTreeW(classes.Handle(), L"quvo");
    if (rc == ERROR_FILE_NOT_FOUND) return {};
    return rc == ERROR_SUCCESS ? std::error_code() : win::SystemError(static_cast<unsigned long>(rc));
}

std::string ReadUrlSchemeCommand() {
    CRegistryKey command;
    if (command.Open(HKEY_CURRENT_USER, ClassKey(L"\\shell\\open\\command"))) return {};
    const auto text = command.ReadText(nullptr);
    return text ? win::Narrow(*text) : std::string();
}

std::string ReadAutostartValue() {
    CRegistryKey run;
    if (run.Open(HKEY_CURRENT_USER, kRunKey)) return {};
    const auto text = run.ReadText(kRunValue);
    return text ? win::Narrow(*text) : std::string();
}

std::error_code WriteAutostartValue(const std::string& exePathOrEmpty) {
    CRegistryKey run;
    if (const auto ec = run.Create(HKEY_CURRENT_USER, kRunKey)) return ec;
    // The program starts without arguments from here: the path alone, unquoted.
    return run.WriteText(kRunValue, win::WithBackslashes(win::Widen(exePathOrEmpty)));
}

std::string AutostartLocation() {
    return "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\QuorviaApp";
}

bool AutostartEntryExists() {
    CRegistryKey run;
    if (run.Open(HKEY_CURRENT_USER, kRunKey)) return false;
    return ::RegQueryValueExW(run.Handle(), kRunValue, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

}  // namespace qv::platform
