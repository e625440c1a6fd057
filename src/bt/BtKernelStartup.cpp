/*
 * Reads the kernel's start-up switches from the settings and starts the BitTorrent session with
 * them, then applies the stored speed limits, DHT, user agent and encryption. StartBtKernel ties
 * the pieces together, calling ReadKernelStartupSettings and StartKernelSession in turn.
 */
#include "bt/BtKernelStartup.h"

#include <cstdio>

#include "bt/DLBT.h"
#include "bt/SpeedLimits.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "util/AppPath.h"
#include "util/TextCodec.h"

std::string ConnectionLimitNoticeText(unsigned oldLimit) {
    char text[1024];
    std::snprintf(
        text, sizeof text,
        "检测到您系统上的连接数需要优化，为了更好的下载效果，\r\n "
        "已自动进行了系统优化，需要重启电脑后方能生效，如下载效果不好，请手工重启电脑让优化设置生效！\r\n "
        "\r\n 原来的连接限制数为%d，现在改为了256",
        static_cast<int>(oldLimit));
    return text;
}

KernelStartupSettings ReadKernelStartupSettings(const CIniFile& ini) {
    KernelStartupSettings s;
    s.port = GetListenPort(ini);
    s.dht = GetSwitch(ini, Switch::Dht);
    // A switch that is off becomes a DLBT_STARTUP_NO_* flag; with both on, flags stays 0, the
    // ordinary desktop client.
    if (!GetSwitch(ini, Switch::Upnp)) s.flags |= DLBT_STARTUP_NO_UPNP;
    if (!GetSwitch(ini, Switch::Lsd)) s.flags |= DLBT_STARTUP_NO_LSD;
    return s;
}

bool StartKernelSession(int port, const std::string& bindAddress, unsigned flags) {
    const std::wstring bind = Utf8ToWide(bindAddress);
    // An empty address becomes a null pointer, which DLBT_Startup takes as every interface.
    return DLBT_Startup(port, bind.empty() ? nullptr : bind.c_str(), flags, kKernelAppId) != 0;
}

void StartBtKernel(const std::function<void(const std::string& caption, const std::string& text)>& notice) {
    const std::string exe = GetExePath();
    if (!exe.empty()) DLBT_AddAppToWindowsXPFirewall(Utf8ToWide(exe).c_str(), L"悦卷阅读器");

    const unsigned limit = DLBT_GetCurrentXPLimit();
    // The notice needs all three: a known limit below 256, a successful change and a callback. Per
    // DLBT.h these calls return 0 on this platform, so the first test already fails.
    if (limit != 0 && limit < 256u && DLBT_ChangeXPConnectionLimit(256) != 0 && notice)
        notice("悦卷网自动优化", ConnectionLimitNoticeText(limit));

    const KernelStartupSettings settings = ReadKernelStartupSettings(TheIni());
    StartKernelSession(settings.port, {}, settings.flags);
    ApplyStoredSpeedLimits();
    if (settings.dht) DLBT_DHT_Start(0);
    DLBT_SetUserAgent(L"DLBT_3.4");
    // Called with (1, 0) and then (1, 1), as DLBT.h describes: encryption offered both ways,
    // full-stream RC4 preferred, plain peers still accepted.
    DLBT_SetEncryptSetting(1, 0);
    DLBT_SetEncryptSetting(1, 1);
}
