/*
 * Fills the detail panes of one task from the task engine. Refresh updates only the first visible
 * pane, checked in the order information, peers, files, and asks the engine only for that pane's
 * data. The information pane keeps thirteen fixed rows labelled from kInfoLabels. The peer and
 * file panes are grown and trimmed to match the engine's vectors, reusing rows they already have.
 * Free helpers format the info hash, the share rate and the swarm sentence.
 */
#include "library_ui/TaskDetails.h"

#include <cctype>
#include <cstdio>

#include "bt/Downloader.h"
#include "downloads/TaskEngine.h"
#include "ui/ProgressListCtrl.h"
#include "util/FileSystem.h"
#include "util/Format.h"

namespace {

// Rows 2 and 5 have empty labels and are never given a value, so they stay blank.
constexpr const char* kInfoLabels[13] = {
    "Info Hash:",         "文件分块信息:", "",      "上传情况:",     "种子和普通用户情况:", "",
    "内核整体情况如下：", "DHT:",          "端口:", "总下载字节数:", "总上传字节数:",       "总下载速度(/s):",
    "总上传速度(/s):",
};

// snprintf cuts the result at 511 bytes plus the terminator, and the arguments must match the
// format's conversions.
std::string Printf(const char* format, auto... args) {
    char buf[512];
    std::snprintf(buf, sizeof buf, format, args...);
    return buf;
}

std::string Size(std::int64_t bytes) { return FormatSize(static_cast<std::uint64_t>(bytes)); }

// Creates row `row` when the list does not have it yet.
void EnsureRow(CProgressListCtrl& list, int row) {
    if (list.GetItemCount() <= row) list.InsertItem(row, "");
}

// Rows go from the end; a negative count is treated as 0, which empties the list.
void TrimRows(CProgressListCtrl& list, int count) {
    while (list.GetItemCount() > std::max(0, count)) list.DeleteItem(list.GetItemCount() - 1);
}

}  // namespace

// A blank goes in whenever the output already holds 8, 17, 26 or 35 characters; each blank counts
// toward that length, so 40 hex digits become five upper-case groups of eight, 44 characters in
// all.
std::string GroupInfoHash(const std::string& hex) {
    std::string out;
    for (char c : hex) {
        // Blanks at character positions 8, 17, 26 and 35.
        if (out.size() == 8 || out.size() == 17 || out.size() == 26 || out.size() == 35) out += ' ';
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

// Four significant digits: 1.23456 gives "1.235" and 2.0 gives "2".
std::string FormatShareRate(double rate) { return Printf("%.*g", 4, rate); }

std::string SwarmSentence(int connectedPeers, int swarmComplete, int connectedSeeds, int swarmIncomplete,
                          int onlineSeeds, int onlinePeers) {
    // A swarm count of -1 means the swarm totals are not known, and the shorter sentence is used.
    // Otherwise 7 incomplete and 3 complete read as 10 downloaders, 3 of them finished.
    if (swarmComplete != -1 && swarmIncomplete != -1)
        return Printf(
            "共%d人下载过该文件，其中%d人已经完成, 当前在线 %d 用户，其中%d个种子； 已经连接上 %d 用户, "
            "连接上 %d 种子",
            swarmIncomplete + swarmComplete, swarmComplete, onlinePeers, onlineSeeds, connectedPeers,
            connectedSeeds);
    return Printf("当前在线 %d 用户，其中%d个种子； 已经连接上 %d 用户, %d 种子", onlinePeers, onlineSeeds,
                  connectedPeers, connectedSeeds);
}

CTaskDetails::CTaskDetails(CProgressListCtrl& files, CProgressListCtrl& peers, CProgressListCtrl& info)
    : m_files(files), m_peers(peers), m_info(info) {}

void CTaskDetails::Clear() {
    m_peers.DeleteAllItems();
    m_files.DeleteAllItems();
    m_info.DeleteAllItems();
}

void CTaskDetails::Refresh(const CTaskEngine& engine, const RecordId& id) {
    const TaskStatus* task = engine.Task(id);
    // For an unknown or closed task nothing is touched, so the panes keep what they showed before.
    if (!task || !task->open) return;
    // Only one pane refreshes per call. If the engine has no figures, the information pane keeps
    // its old text; if all three panes are hidden, nothing changes.
    if (!m_info.isHidden()) {
        if (const std::optional<DownloadFigures> figures = engine.Figures(id))
            RefreshInfo(*figures, ReadKernelFigures());
    } else if (!m_peers.isHidden()) {
        RefreshPeers(engine.Peers(id));
    } else if (!m_files.isHidden()) {
        RefreshFiles(engine.Files(id));
    }
}

void CTaskDetails::RefreshInfo(const DownloadFigures& task, const std::optional<KernelFigures>& kernel) {
    std::string values[13];
    bool has[13] = {};
    values[0] = task.infoHash ? GroupInfoHash(*task.infoHash) : kUnknownInfoHash;
    has[0] = true;
    // The piece count and the formatted piece size, joined by " x ".
    values[1] = Printf("%d x %s", task.pieceCount, Size(task.pieceSize).c_str());
    has[1] = true;
    values[3] = "速度：[" + Size(task.uploadSpeed) + "/s]  共上传：[" + Size(task.uploadedBytes) +
                "]  分享率：[" + FormatShareRate(task.shareRate) + "]";
    has[3] = true;
    values[4] = SwarmSentence(task.connectedPeers, task.swarmComplete, task.connectedSeeds,
                              task.swarmIncomplete, task.onlineSeeds, task.onlinePeers);
    has[4] = true;
    // Rows 7 to 12 are written only when kernel figures arrive; otherwise their `has` flags stay
    // false and the old text remains.
    if (kernel) {
        values[7] = kernel->dhtStarted ? Printf("已启动 （连接上：%d， 缓存： %d）",
                                                kernel->dhtConnectedNodes, kernel->dhtCachedNodes)
                                       : std::string("未启动");
        values[8] = Printf("%d", kernel->port);
        values[9] = Size(kernel->totalDownloadBytes);
        values[10] = Size(kernel->totalUploadBytes);
        values[11] = Size(kernel->downloadSpeed);
        values[12] = Size(kernel->uploadSpeed);
        for (int k = 7; k <= 12; ++k) has[k] = true;
    }
    for (int k = 0; k < 13; ++k) {
        // Rows are created, with their label in column 0, only when the list lacks them; later
        // calls change column 1 only.
        if (m_info.GetItemCount() <= k) {
            m_info.InsertItem(k, kInfoLabels[k]);
            m_info.SetItemText(k, 0, kInfoLabels[k]);
        }
        if (has[k]) m_info.SetItemText(k, 1, values[k]);
    }
}

void CTaskDetails::RefreshPeers(const std::vector<DownloaderPeer>& peers) {
    for (int i = 0; i < static_cast<int>(peers.size()); ++i) {
        const DownloaderPeer& p = peers[static_cast<std::size_t>(i)];
        EnsureRow(m_peers, i);
        m_peers.SetItemText(i, 0, p.ip);
        m_peers.SetItemText(i, 1, p.client);
        m_peers.SetItemText(i, 2, " " + Size(p.downloadSpeed) + "/s");
        m_peers.SetItemText(i, 3, Size(p.uploadSpeed) + "/s");
        m_peers.SetItemText(i, 4, Size(p.downloadedBytes));
        m_peers.SetItemText(i, 5, Size(p.uploadedBytes));
    }
    // Trimming to the vector's size means an empty peer vector clears the pane.
    TrimRows(m_peers, static_cast<int>(peers.size()));
}

void CTaskDetails::RefreshFiles(const std::vector<DownloadFile>& files) {
    const int n = static_cast<int>(files.size());
    for (int i = 0; i < n; ++i) {
        const DownloadFile& file = files[static_cast<std::size_t>(i)];
        // A file without a path gets no row, so the list can hold fewer rows than `i`.
        if (!file.path) continue;
        const std::string& full = *file.path;
        std::string name = BaseName(full);
        // When BaseName yields nothing, the full path is shown instead.
        if (name.empty()) name = full;
        EnsureRow(m_files, i);
        // The clamp keeps the write on a row that exists, even when skipped files left the list
        // shorter than `i`.
        const int row = std::min(i, m_files.GetItemCount() - 1);
        m_files.SetItemText(row, 0, name);
        m_files.SetItemText(row, 1, Size(file.size));
        m_files.SetItemText(row, 2, Printf("%.2f%%", 100.0 * file.progress));
    }
    // The trim uses the full vector size, skipped path-less entries included.
    TrimRows(m_files, n);
}
