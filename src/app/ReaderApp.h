#pragma once

#include <string>
#include <vector>

#include "platform/SingleInstance.h"

// The program's start-up routine: scheme registration, the single-instance decision,
// the install/uninstall switches, forwarding to a running instance, and for the first
// instance settings, credentials, the kernel and the modal main window, then the
// shutdown in its fixed order.
class CReaderApp {
public:
    int Run(int argc, char** argv);

    // The first instance once the application object exists: settings, credentials, the
    // kernel, the modal main window (with the pending start-up link of `args`) and the
    // shutdown. The caller holds the instance lock; tests run it inside their own process.
    static int RunMainWindow(const std::vector<std::string>& args);
    // Why the client does not start while quorvia-cli shelf runs for `folder`.
    static std::string FolderInUseText(const std::string& folder);
    // Why the client does not start when the folder's lock file is there but cannot be
    // opened: nobody can tell then whether quorvia-cli shelf runs.
    static std::string FolderLockBlockedText(const std::string& folder);

private:
    // Forwards this start's request to the running instance (which holds `guard`'s place).
    qv::platform::ForwardResult RunSecondInstance(const std::vector<std::string>& args, bool install,
                                                  bool uninstall, qv::platform::CInstanceGuard& guard);
    // No instance folder: tells the user why the program cannot run; the exit code.
    int RefuseToStart(int argc, char** argv);
    int RunFirstInstance(int argc, char** argv, const std::vector<std::string>& args);
};
