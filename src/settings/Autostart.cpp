#include "settings/Autostart.h"

#include "platform/Registration.h"

std::string ReadAutostartValue() { return qv::platform::ReadAutostartValue(); }

std::string AutostartLocation() { return qv::platform::AutostartLocation(); }

HRESULT WriteAutostartValue(const std::string& exePathOrEmpty) {
    return HResultFromError(qv::platform::WriteAutostartValue(exePathOrEmpty));
}
