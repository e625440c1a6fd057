/*
 * Thin wrappers over the platform's autostart entry, mapping its error code into the program's
 * HResult.
 */
#include "settings/Autostart.h"

#include "platform/Registration.h"

std::string ReadAutostartValue() { return qv::platform::ReadAutostartValue(); }

std::string AutostartLocation() { return qv::platform::AutostartLocation(); }

qv::HResult WriteAutostartValue(const std::string& exePathOrEmpty) {
    return qv::HResultFromError(qv::platform::WriteAutostartValue(exePathOrEmpty));
}
