#pragma once

// The global speed limits as conf.ini keeps them: "maxDownSpeed" and "maxUploadSpeed" in
// KB/s, 0 = no limit.

// KB/s to the kernel's bytes per second; a value too large for the kernel means no limit
// rather than a wrapped-around one.
int SpeedLimitBytes(int kbPerSecond);

// Hands both stored limits to the running kernel (start-up, so that a limit the user set
// holds from the first download on).
void ApplyStoredSpeedLimits();
