#pragma once

#include <cstdint>
#include <string>

#include "net/HttpFetcher.h"
#include "update/InstallerSignature.h"
#include "util/MessageTarget.h"
#include "util/ResultCodes.h"
#include "util/WorkQueue.h"

// Private messages of the update flow, handled by the main window and routed here.
inline constexpr unsigned kMsgRunInstaller = 1030;    // notice click: run the installer
inline constexpr unsigned kMsgInstallerFetch = 1031;  // installer fetcher
inline constexpr unsigned kMsgStartDownload = 1032;   // settings panel: download this version
inline constexpr unsigned kMsgNoticeInfo = 1033;      // notice click that only informs
inline constexpr unsigned kMsgVersionFetch = 1035;    // version fetcher
inline constexpr unsigned kUpdateTimerId = 1;
inline constexpr unsigned kUpdateFirstCheckMs = 2000;
inline constexpr unsigned kUpdateCheckIntervalMs = 43200000;

inline constexpr const char* kUpdateNoticeTitle = "版本更新通知";
inline constexpr const char* kNoticeInstallerReady = "悦卷阅读器发现新版本\r\n   请点击这里安装";
inline constexpr const char* kNoticeDownloadStarted = "悦卷阅读器发现新版本\r\n  正在下载...";
inline constexpr const char* kNoticeProgressPrefix = "悦卷阅读器发现新版本\r\n  正在下载...(";
inline constexpr const char* kNoticeDownloadFinished = "悦卷阅读器发现新版本\r\n  请点这里开始安装";
inline constexpr const char* kNoticeDownloadFailed = "悦卷阅读器发现新版本\r\n  但下载失败！";
inline constexpr const char* kNoticeCheckFailed = "检测悦卷下载器最新版失败，请检查网络或者稍后重试！";
inline constexpr const char* kNoticeUnreachable = "连接服务器失败，请稍后重试！";
inline constexpr const char* kNoticeUpToDate = "您使用的是悦卷网下载阅读器的最新版本！";
inline constexpr const char* kNoticeBadSignature =
    "安装程序未通过签名校验，已拒绝运行！\r\n请稍后重新检查更新。";
inline constexpr const char* kNoticeNotNewer = "安装程序的版本不比正在使用的新，已拒绝运行！";
// Followed by InstallerStartErrorText and "。".
inline constexpr const char* kNoticeStartFailedPrefix = "安装程序无法启动：";

// What the update flow needs of the window that owns it (the main window). Notices use
// the title "版本更新通知", the host as owner and no tag.
class IUpdateHost {
public:
    virtual ~IUpdateHost() = default;
    virtual int ShowNotice(unsigned clickMessage, const std::string& body) = 0;
    // 0 when the notice no longer exists.
    virtual int UpdateNotice(int id, unsigned clickMessage, const std::string& body) = 0;
    virtual bool NoticeExists(int id) = 0;
    // Kills timer 1 and starts it again with this interval.
    virtual void RestartCheckTimer(unsigned intervalMs) = 0;
};

// The version check, installer download and installer start, as the main window drives
// them: timer 1 and messages 1030, 1031, 1032 and 1035 are passed to the On... functions.
// The fetchers post to `fetchOwner` (the main window) with messages 1031 and 1035. The
// installer streams to its file, and its signature is checked on a worker (reading and
// hashing up to 512 MiB takes seconds), which reports with message 1031 too.
class CUpdateFlow {
public:
    CUpdateFlow(IUpdateHost& host, IMessageTarget& fetchOwner);
    ~CUpdateFlow();
    CUpdateFlow(const CUpdateFlow&) = delete;
    CUpdateFlow& operator=(const CUpdateFlow&) = delete;

    // Timer 1: the first firing re-arms it at 12 hours; every firing fetches the version file.
    void OnTimer();
    void OnVersionFetch(std::uintptr_t wParam, std::intptr_t lParam);
    // The manual check (blocking): the server's version when an installer must be
    // downloaded, else the empty text.
    std::string CheckUpdateNow(bool showNotices);
    // The manual check in two halves, for a window that reads the version file off the UI
    // thread: the address to read with HttpGetText, then (UI thread) the evaluation of what
    // the request gave, with CheckUpdateNow's notices and result.
    static std::string VersionFileUrl();
    std::string OnManualCheckAnswer(qv::HResult result, const std::string& text, bool showNotices);
    void OnStartDownload(const std::string& version);
    void StartInstallerDownload(const std::string& version, bool silent);
    void OnInstallerFetch(std::uintptr_t wParam, std::intptr_t lParam);
    // A click on a 1030 notice: when the installer is present, its signature is checked on
    // the worker (for the version "setupVer" keeps, which must be newer than ours) and, when
    // it verifies, the installer started from there; otherwise the user is told in a notice. True when the
    // check was started (false without an installer, or while the previous click is still being checked).
    bool OnRunInstaller();

    const std::string& PendingVersion() const { return m_pendingVersion; }
    bool ProgressFlag() const { return m_progressFlag; }
    int UpdateNoticeId() const { return m_updateNoticeId; }
    bool FirstTime() const { return m_firstTime; }

    // Waits for both fetchers and the signature checks (shutdown, tests).
    void Stop();

private:
    void FinishDownload(SignatureCheck check);
    void FailDownload();
    void RewriteOrShow(unsigned clickMessage, const std::string& body);
    static std::string SetupVersion();
    static void SetSetupVersion(const std::string& version);

    IUpdateHost& m_host;
    IMessageTarget& m_fetchOwner;
    CHttpFetcher m_versionFetcher;
    CHttpFetcher m_installerFetcher;
    CWorkQueue m_checks;
    bool m_runChecking = false;
    std::string m_pendingVersion;
    bool m_progressFlag = false;
    int m_updateNoticeId = -1;
    bool m_firstTime = true;
};

// The window that owns the update flow (the main window). Start-up hands it to the
// settings panel, whose update button runs the manual check through it.
class IUpdateFlowOwner {
public:
    virtual ~IUpdateFlowOwner() = default;
    virtual CUpdateFlow& UpdateFlow() = 0;
};
