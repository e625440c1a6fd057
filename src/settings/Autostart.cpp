#include "settings/Autostart.h"

#include "platform/Registration.h"

std::string ReadAutostartValue() { return qv::platform::ReadAutostartValue(); }

HRESULT WriteAutostartValue(const std::string& exePathOrEmpty) {
    return HResultFromError(qv::platform::WriteAutostartValue(exePathOrEmpty));
}
