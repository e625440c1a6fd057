#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

// What the platform layer's shared tests need of the system they run on, for both back
// ends: a scratch folder, the environment, the thread's event loop.
namespace platformtest {

// UTF-8 text and paths, both ways (C++20 spells UTF-8 as char8_t).
std::filesystem::path PathOf(const std::string& utf8);
std::string Utf8Of(const std::filesystem::path& path);

// A fresh folder removed with everything in it when the object goes.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }
    std::string str() const { return Utf8Of(m_path); }
    // A path below the folder, as UTF-8 text.
    std::string operator/(const std::string& name) const;

private:
    std::filesystem::path m_path;
};

// Sets (or, with an empty value, clears) a variable of this process's environment and
// puts the old value back when it goes.
class ScopedEnv {
public:
    ScopedEnv(const std::string& name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::string m_old;
    bool m_had = false;
};

// Runs this thread's event loop until `pred` holds or `timeout` passes; true when it held.
bool PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout);

std::string ReadText(const std::string& path);
void WriteText(const std::string& path, const std::string& text);
bool Exists(const std::string& path);

// The helper program built beside the tests (platform-test-child): it writes its
// arguments after the first two, one a line, to the file named by the first (whole, by a
// rename) and exits with the second.
std::string ChildProgram();

// A program folder, a protected system folder and a user's folder of this system.
std::string SystemFolderExample();
std::string UserFolderExample();

}  // namespace platformtest
