#include "bt/SpeedLimits.h"

#include <climits>

#include "bt/DLBT.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"

int SpeedLimitBytes(int kbPerSecond) {
    if (kbPerSecond <= 0 || kbPerSecond > INT_MAX / 1024) return 0;
    return kbPerSecond * 1024;
}

void ApplyStoredSpeedLimits() {
    // Read as the settings page reads them: a text such as "无限制" is no limit.
    const CIniFile& ini = TheIni();
    DLBT_SetDownloadSpeedLimit(SpeedLimitBytes(GetDownloadLimitKb(ini)));
    DLBT_SetUploadSpeedLimit(SpeedLimitBytes(GetUploadLimitKb(ini)));
}
