/*
 * Implements the shared test helpers for both back ends. Paths convert between UTF-8 strings and
 * filesystem paths, and every file helper goes through PathOf so non-ASCII names reach the system
 * unchanged. ScratchDir creates a private temporary folder and removes it, and ScopedEnv saves an
 * environment variable and restores it. PumpUntil drives this thread's event loop while it polls a
 * condition: the Win32 message queue on Windows, Qt's loop elsewhere.
 */
#include "PlatformTestSupport.h"

#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "platform/Folders.h"

#ifdef _WIN32
#include "platform/win/Win32.h"
#include "platform/win/WinText.h"
#else
#include <cstdlib>

#include <QCoreApplication>
#endif

namespace platformtest {

namespace fs = std::filesystem;

// Copying the bytes into a u8string makes filesystem read them as UTF-8, not in the narrow locale
// encoding.
fs::path PathOf(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

std::string Utf8Of(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

ScratchDir::ScratchDir() {
    std::random_device rd;
    // Random names are tried until create_directory makes a new folder; a name that already exists
    // returns false, and the loop tries another.
    for (;;) {
        m_path = fs::temp_directory_path() / ("qv-platform-test-" + std::to_string(rd()));
        std::error_code ec;
        if (fs::create_directory(m_path, ec)) break;
    }
#ifndef _WIN32
    // Replaces the mode with owner-only 0700.
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::replace);
#endif
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(m_path, ec);
}

// A name with separators, such as "missing/download.xml", becomes a path several levels below the
// folder.
std::string ScratchDir::operator/(const std::string& name) const { return Utf8Of(m_path / PathOf(name)); }

#ifdef _WIN32
ScopedEnv::ScopedEnv(const std::string& name, const std::string& value) : m_name(name) {
    const std::wstring w = qv::platform::win::Widen(name);
    // A null buffer asks for the needed size, which counts the terminator, so a variable set to an
    // empty value still reads as present.
    m_had = ::GetEnvironmentVariableW(w.c_str(), nullptr, 0) > 0;
    m_old = qv::platform::win::Narrow(qv::platform::win::Environment(w.c_str()));
    ::SetEnvironmentVariableW(w.c_str(), value.empty() ? nullptr : qv::platform::win::Widen(value).c_str());
}

ScopedEnv::~ScopedEnv() {
    const std::wstring w = qv::platform::win::Widen(m_name);
    ::SetEnvironmentVariableW(w.c_str(), m_had ? qv::platform::win::Widen(m_old).c_str() : nullptr);
}

bool PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        MSG msg;
        // All queued messages are dispatched before pred is tested, so the test sees the effect of
        // everything already posted.
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        if (pred()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

std::string SystemFolderExample() {
    return qv::platform::win::Narrow(qv::platform::win::Environment(L"ProgramFiles")) + "\\Quorvia";
}
#else
ScopedEnv::ScopedEnv(const std::string& name, const std::string& value) : m_name(name) {
    // A null result means the variable is absent; m_had stays false, and the destructor unsets it.
    if (const char* old = std::getenv(name.c_str())) {
        m_had = true;
        m_old = old;
    }
    if (value.empty())
        ::unsetenv(name.c_str());
    else
        ::setenv(name.c_str(), value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
    if (m_had)
        ::setenv(m_name.c_str(), m_old.c_str(), 1);
    else
        ::unsetenv(m_name.c_str());
}

bool PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // pred is tested before the deadline, so even a zero timeout gets one full pass, and a
        // condition met on the last pass still counts.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (pred()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string SystemFolderExample() { return "/usr/lib/quorvia"; }
#endif

// The temporary folder stands for a folder that belongs to the user.
std::string UserFolderExample() { return Utf8Of(fs::temp_directory_path()); }

std::string ReadText(const std::string& path) {
    std::ifstream in(PathOf(path), std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(PathOf(path), std::ios::binary | std::ios::trunc);
    out << text;
}

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(PathOf(path), ec);
}

// The child program is looked up next to the running test executable, with .exe added on Windows.
std::string ChildProgram() {
    const fs::path exe = PathOf(qv::platform::ExecutablePath());
#ifdef _WIN32
    return Utf8Of(exe.parent_path() / "platform-test-child.exe");
#else
    return Utf8Of(exe.parent_path() / "platform-test-child");
#endif
}

}  // namespace platformtest
