/*
 * Wraps the platform registration calls; registering is skipped when the executable path is
 * unknown.
 */
#include "settings/UrlScheme.h"

#include "platform/Folders.h"
#include "platform/Registration.h"

void RegisterUrlScheme() {
    const std::string exe = qv::platform::ExecutablePath();
    if (exe.empty()) return;
    (void)qv::platform::RegisterUrlScheme(exe);
}

bool UnregisterUrlScheme() { return !qv::platform::UnregisterUrlScheme(); }
