#pragma once

#include <string>

#include "library/LibraryRecords.h"

class CProgressListCtrl;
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

    // The visible pane shows the first selected task of `taskList` (row 0 when none is
    // selected); a task without a downloader leaves the panes as they are.
    void Refresh(const CProgressListCtrl& taskList);
    void Clear();

    void RefreshInfo(DownloaderHandle h);
    void RefreshPeers(DownloaderHandle h);
    void RefreshFiles(DownloaderHandle h);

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
