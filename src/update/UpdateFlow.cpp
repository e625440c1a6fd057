/*
 * Runs the update cycle. A timer tick fetches the version file. A newer version starts a download
 * of the installer and then of its signature through one fetcher. The signature is checked on a
 * worker before the installer is recorded for that version. Both fetch stages and the worker's
 * completions arrive as kMsgInstallerFetch, told apart by lParam cookies, so the state changes
 * happen where that message is handled. m_pendingVersion marks a download in progress, and
 * m_updateNoticeId is the notice rewritten as the download advances.
 */
#include "update/UpdateFlow.h"

#include <memory>

#include "net/HttpGetText.h"
#include "net/SiteLinks.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "update/InstallerSignature.h"
#include "update/Version.h"
#include "util/FileSystem.h"

namespace {

// The installer fetcher's second stage, the signature, comes back with this cookie; the
// worker's signature checks with the third.
constexpr std::intptr_t kInstallerCookie = 0;
constexpr std::intptr_t kSignatureCookie = 1;
constexpr std::intptr_t kCheckCookie = 2;

}  // namespace

// Each finished worker job posts a message back. OnInstallerFetch sees kCheckCookie and lets
// m_checks run that job's finishing callback.
CUpdateFlow::CUpdateFlow(IUpdateHost& host, IMessageTarget& fetchOwner)
    : m_host(host),
      m_fetchOwner(fetchOwner),
      m_checks([&fetchOwner] { fetchOwner.PostMsg(kMsgInstallerFetch, FETCH_DONE, kCheckCookie); }) {
    m_installerFetcher.SetMaxBodySize(kFetchMaxBodyInstaller);
    m_installerFetcher.SetThrottledProgress(true);
}

CUpdateFlow::~CUpdateFlow() { Stop(); }

void CUpdateFlow::Stop() {
    m_versionFetcher.Stop();
    m_installerFetcher.Stop();
    // Queued checks hold finishing callbacks that capture this, so the queue is drained before the
    // object goes.
    m_checks.Drain();
}

std::string CUpdateFlow::SetupVersion() { return TheIni().GetString(kConfigSection, "setupVer", "0.0.0.0"); }

void CUpdateFlow::SetSetupVersion(const std::string& version) {
    // A line break from the version file would split the conf.ini line.
    TheIni().SetString(kConfigSection, "setupVer", TrimVersionText(version));
}

void CUpdateFlow::OnTimer() {
    // Only the first tick switches the timer to the regular check interval.
    if (m_firstTime) {
        m_host.RestartCheckTimer(kUpdateCheckIntervalMs);
        m_firstTime = false;
    }
    m_versionFetcher.Fetch(&m_fetchOwner, kMsgVersionFetch, SiteUrl(SitePath::kVersionFile), {}, 0, 0);
}

void CUpdateFlow::OnVersionFetch(std::uintptr_t wParam, std::intptr_t) {
    switch (FetchCodeOf(wParam)) {
        case FETCH_FAILED:
            m_host.ShowNotice(kMsgNoticeInfo, kNoticeCheckFailed);
            break;
        case FETCH_DONE: {
            const std::string server = m_versionFetcher.GetBodyText();
            // An empty answer, or one not newer than the running program, ends the check without a
            // notice.
            if (server.empty()) return;
            if (CompareVersions(server, GetOwnVersion()) != 1) return;
            // An installer already on disk and recorded for this exact version is offered to run
            // instead of being downloaded again.
            if (FileExists(GetInstallerPath()) && CompareVersions(server, SetupVersion()) == 0) {
                m_host.ShowNotice(kMsgRunInstaller, kNoticeInstallerReady);
                SetSetupVersion(server);
            } else {
                // A silent download: there is no notice until progress arrives, and then only when
                // m_progressFlag is set.
                StartInstallerDownload(server, true);
            }
            break;
        }
        default:
            break;
    }
}

std::string CUpdateFlow::CheckUpdateNow(bool showNotices) {
    std::string text;
    // Blocks until the request answers. It returns the newer version to offer, or empty.
    const qv::HResult hr = HttpGetText(VersionFileUrl(), text);
    return OnManualCheckAnswer(hr, text, showNotices);
}

std::string CUpdateFlow::VersionFileUrl() { return SiteUrl(SitePath::kVersionFile); }

std::string CUpdateFlow::OnManualCheckAnswer(qv::HResult hr, const std::string& answer, bool showNotices) {
    // The text request ends every line with "\n"; the version is the text without it.
    const std::string text = TrimVersionText(answer);
    if (hr != qv::Result::Ok || text.empty()) {
        if (showNotices) m_host.ShowNotice(kMsgNoticeInfo, kNoticeUnreachable);
        return {};
    }
    if (CompareVersions(text, GetOwnVersion()) == 1) {
        if (FileExists(GetInstallerPath()) && CompareVersions(text, SetupVersion()) == 0) {
            m_host.ShowNotice(kMsgRunInstaller, kNoticeInstallerReady);
            SetSetupVersion(text);
            return {};
        }
        return text;
    }
    // The up-to-date and unreachable notices depend on showNotices; the ready notice above is
    // shown either way.
    if (showNotices) m_host.ShowNotice(kMsgNoticeInfo, kNoticeUpToDate);
    return {};
}

void CUpdateFlow::OnStartDownload(const std::string& version) {
    StartInstallerDownload(version, false);
    // Set even when a download is already running, so that download's progress becomes visible
    // from now on.
    m_progressFlag = true;
    // A new notice is shown only if the tracked one is gone; otherwise progress rewrites the
    // existing notice.
    if (!m_host.NoticeExists(m_updateNoticeId))
        m_updateNoticeId = m_host.ShowNotice(kMsgNoticeInfo, kNoticeDownloadStarted);
}

void CUpdateFlow::StartInstallerDownload(const std::string& version, bool silent) {
    // One download at a time: while a version is pending, further requests are ignored.
    if (!m_pendingVersion.empty()) return;
    m_installerFetcher.Fetch(&m_fetchOwner, kMsgInstallerFetch, SiteUrl(SitePath::kInstaller),
                             GetInstallerPath(), 0, kInstallerCookie);
    // -1 tells the progress handler to create the notice on its first report.
    if (silent) m_updateNoticeId = -1;
    m_pendingVersion = version;
}

void CUpdateFlow::OnInstallerFetch(std::uintptr_t wParam, std::intptr_t lParam) {
    const unsigned code = FetchCodeOf(wParam);
    // Cookies are checked before the fetch code: worker completions first, then the signature
    // stage; anything else is the installer stage.
    if (lParam == kCheckCookie) {
        m_checks.RunFinished();
        return;
    }
    if (lParam == kSignatureCookie) {
        if (code == FETCH_DONE) {
            // Every input is copied into the job when it is posted, so the worker reads no
            // members. The shared result is written by the job and read by the finishing callback.
            auto check = std::make_shared<SignatureCheck>(SignatureCheck::Missing);
            // Kept only when signed for the version the site announced, and newer than ours.
            m_checks.Post(
                [check, installer = GetInstallerPath(), signature = GetInstallerSignaturePath(),
                 key = GetUpdateKey(), version = TrimVersionText(m_pendingVersion), own = GetOwnVersion()] {
                    *check = VerifyInstaller(installer, signature, key, version, own);
                },
                [this, check] { FinishDownload(*check); });
        } else if (code == FETCH_FAILED) {
            FailDownload();
        }
        return;
    }
    switch (code) {
        case FETCH_FAILED:
            FailDownload();
            break;
        case FETCH_DONE:
            // The installer is only half of the download: its signature follows.
            m_installerFetcher.Fetch(&m_fetchOwner, kMsgInstallerFetch,
                                     SiteUrl(SitePath::kInstallerSignature), GetInstallerSignaturePath(), 0,
                                     kSignatureCookie);
            break;
        case FETCH_PROGRESS:
            if (m_progressFlag) {
                // At 42 %, for example, the text is kNoticeProgressPrefix followed by "42%)".
                const std::string text =
                    kNoticeProgressPrefix + std::to_string(FetchPercentOf(wParam)) + "%)";
                if (m_updateNoticeId == -1)
                    m_updateNoticeId = m_host.ShowNotice(kMsgNoticeInfo, text);
                else
                    m_host.UpdateNotice(m_updateNoticeId, kMsgNoticeInfo, text);
            }
            break;
        default:
            break;
    }
}

void CUpdateFlow::FinishDownload(SignatureCheck check) {
    if (check != SignatureCheck::Valid) {
        FailDownload();
        return;
    }
    // The version is recorded only after a Valid check. Clearing m_pendingVersion then allows the
    // next download.
    SetSetupVersion(m_pendingVersion);
    m_pendingVersion.clear();
    RewriteOrShow(kMsgRunInstaller, kNoticeDownloadFinished);
}

void CUpdateFlow::FailDownload() {
    m_host.UpdateNotice(m_updateNoticeId, kMsgRunInstaller, kNoticeDownloadFailed);
    // Clearing the pending version lets a later tick or request start the download again.
    m_pendingVersion.clear();
}

void CUpdateFlow::RewriteOrShow(unsigned clickMessage, const std::string& body) {
    // When the host reports 0 (it no longer has the tracked notice), a new notice is shown and its
    // id is tracked instead.
    if (m_host.UpdateNotice(m_updateNoticeId, clickMessage, body) == 0)
        m_updateNoticeId = m_host.ShowNotice(clickMessage, body);
}

bool CUpdateFlow::OnRunInstaller() {
    // Refused while a check is running or when no installer is on disk. A true result only means
    // the check was queued.
    if (m_runChecking || !FileExists(GetInstallerPath())) return false;
    m_runChecking = true;
    // The version checked is setupVer, the version the file was kept as, not the site's current
    // version.
    auto run = std::make_shared<InstallerRun>();
    // Checked and started on the worker, with nothing in between that could swap the file. It
    // must be signed for the version it was kept as, and that version newer than ours.
    m_checks.Post(
        [run, installer = GetInstallerPath(), signature = GetInstallerSignaturePath(), key = GetUpdateKey(),
         version = SetupVersion(),
         own = GetOwnVersion()] { *run = RunVerifiedInstaller(installer, signature, key, version, own); },
        [this, run] {
            m_runChecking = false;
            // A started installer shows nothing. Each failure kind gets its own notice, with the
            // errno text for a start failure.
            if (run->check == SignatureCheck::NotNewer)
                m_host.ShowNotice(kMsgNoticeInfo, kNoticeNotNewer);
            else if (run->check != SignatureCheck::Valid)
                m_host.ShowNotice(kMsgNoticeInfo, kNoticeBadSignature);
            else if (!run->Started())
                m_host.ShowNotice(kMsgNoticeInfo,
                                  kNoticeStartFailedPrefix + InstallerStartErrorText(run->startError) + "。");
        });
    return true;
}
