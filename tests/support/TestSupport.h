#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

// A temporary folder removed with everything in it when the object goes.
// `worldReadable` opens it (and /tmp's path to it) to other users, for daemons that
// drop privileges (opentracker reads its whitelist as nobody).
class TempDir {
public:
    explicit TempDir(bool worldReadable = false);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // Path without a trailing separator.
    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Polls `pred` until it holds or `timeout` passes; true when it held. When `pumpQt`
// is set, Qt events of this thread are processed between polls.
bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout, bool pumpQt = false);

// Folder of the built programs (quorvia, quorvia-cli, tools) and of the sources.
std::string BinDir();
std::string SourceDir();

void WriteFile(const std::string& path, const std::string& data);
std::string ReadFile(const std::string& path);

// A free TCP port on 127.0.0.1 (bound once and released).
int FreeTcpPort();

// conf.ini text for a test that starts the real program: every site address under
// `siteRoot` (an address on 127.0.0.1 such as "http://127.0.0.1:8808"), and DHT, UPnP
// and local peer discovery off, so the program reaches nothing beyond this machine.
// `extraLines` ("key=value\n" each) are added to the section.
std::string LoopbackConfIni(const std::string& siteRoot, const std::string& extraLines = {});

// A child process started without a shell; killed and reaped by the destructor.
class ChildProcess {
public:
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& extraEnv = {}, const std::string& outputFile = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    // Waits for the exit; the exit code, or -1 on timeout or when killed by a signal.
    int Wait(std::chrono::milliseconds timeout);
    bool Running();
    void Kill(int sig);

private:
    pid_t m_pid = -1;
    bool m_reaped = false;
    int m_status = 0;
};

}  // namespace testsupport
