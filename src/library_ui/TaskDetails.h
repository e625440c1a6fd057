#pragma once

#include <string>

#include "bt/Downloader.h"
#include "downloads/TaskQueries.h"
#include "library/RecordId.h"

class CProgressListCtrl;
class CTaskEngine;
class CKXHtmlView;
class QWidget;

// Row 0 of the information pane when the kernel cannot give the info hash.
inline constexpr const char* kUnknownInfoHash = "未知";

// The detail panes under the task list: information (1030), peers (1029) and files
// (1028), refreshed once a second from the selected task's downloader and the kernel's
// totals, and the advertisement view (1129), which needs no refresh.
class CTaskDetails {
public:
    CTaskDetails(CProgressListCtrl& files, CProgressListCtrl& peers, CProgressListCtrl& info);

    // The visible pane shows task `id`, as the engine knows it; a task without a
    // downloader leaves the panes as they are.
    void Refresh(const CTaskEngine& engine, const RecordId& id);
    void Clear();

    // Each pane from what the kernel says (`kernel` none when it says nothing).
    void RefreshInfo(const DownloadFigures& task, const std::optional<KernelFigures>& kernel);
    void RefreshPeers(const std::vector<DownloaderPeer>& peers);
    void RefreshFiles(const std::vector<DownloadFile>& files);

private:
    CProgressListCtrl& m_files;
    CProgressListCtrl& m_peers;
    CProgressListCtrl& m_info;
};

// The texts of the information pane, apart so that each rule can be checked on its own.
// "ABCDEF01 23456789 ..." : upper case, a blank after every eight hex digits.
std::string GroupInfoHash(const std::string& hex);
// "%.*g" with precision 4.
std::string FormatShareRate(double rate);
// The swarm sentence from DLBT_Downloader_GetPeerNums' six counts.
std::string SwarmSentence(int connectedPeers, int swarmComplete, int connectedSeeds, int swarmIncomplete,
                          int onlineSeeds, int onlinePeers);
