#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A helper program started with one two-way channel as its standard input and output
// (its standard error is ours). It is ended and reaped when this object goes, and it
// sees the end of its input when we go, however we go, so it never outlives us. Send
// may be called from one thread while another blocks in Receive.
class CHelperProcess {
public:
    CHelperProcess() = default;
    ~CHelperProcess();
    CHelperProcess(const CHelperProcess&) = delete;
    CHelperProcess& operator=(const CHelperProcess&) = delete;

    // False when it cannot be started (missing, not executable). A `background` helper
    // runs at a low priority, so its work never slows the program's own.
    bool Start(const std::string& program, const std::vector<std::string>& args, bool background = false);
    bool Started() const { return m_pid > 0; }
    int Pid() const { return m_pid; }
    // Writes all of `data`; false when the helper is gone.
    bool Send(const void* data, std::size_t size);
    // Blocks until bytes arrive: their count, 0 once the helper has closed its side, died
    // or was stopped.
    std::size_t Receive(void* buffer, std::size_t size);
    // Kills it (it keeps nothing worth saving); a Receive blocked now returns 0.
    void Stop();

private:
    int m_fd = -1;
    int m_pid = 0;
};
