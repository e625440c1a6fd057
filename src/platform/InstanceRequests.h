#pragma once

#include <string>

// What a second start of the program can ask of the running one.
inline constexpr unsigned long kCopyDataLink = 1025;       // a "quvo://" link
inline constexpr unsigned long kCopyDataBookFiles = 1041;  // books to read: absolute paths, a line each
inline constexpr int kCmdShowMainWindow = 32823;
inline constexpr int kCmdExitApp = 32826;

// The running instance hands each forwarded request to this receiver on the UI thread;
// the second instance stays blocked until the call has returned.
class IInstanceRequestReceiver {
public:
    virtual ~IInstanceRequestReceiver() = default;
    // The copy-data message: `code` 1025 carries the whole link argument, 1041 the books
    // to read.
    virtual void OnCopyData(unsigned long code, const std::string& data) = 0;
    // A command: 32823 (show the main window) or 32826 (exit).
    virtual void OnInstanceCommand(int id) = 0;
};
