#pragma once

#include <memory>
#include <string>

#include "ui/CaptionDlg.h"

class CHttpFetcher;
class CKXHtmlView;
class CSkinProgressCtrl;

// The torrent fetch and save dialog (template 111): names the book a site link asks
// for, lets the user pick the shelf category and, on confirm, fetches the book's
// .torrent file into the local torrent path. It ends with qv::DialogResult::Ok once the file is there;
// the caller then starts the task with Category().
class CDownSaveDlg : public CCaptionDlg {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 111;
    static constexpr unsigned kMsgFetch = 1026;  // the fetcher's notifications
    static constexpr int kBarTimer = 1;
    static constexpr int kBarPeriodMs = 100;
    // Its controls: the hidden marker the progress bar takes the place of, the link, the
    // category box, the book name, confirm and cancel; the bar and the ad view it makes.
    static constexpr int kBarMarker = 1074, kLinkEdit = 1076, kCategoryBox = 1081, kBookEdit = 1078,
                         kConfirm = 1079, kCancel = 1080, kBarId = 1224, kAdViewId = 1132;
    static constexpr const char* kFetchFailedText = "搜索种子文件失败，请稍候重试！";
    // A torrent address that is not the web's or points into this machine or the local
    // network (IsAcceptedTorrentUrl) is never asked for.
    static constexpr const char* kRefusedUrlText =
        "无法下载种子文件：链接给出的地址不被接受（只接受 http 或 https 地址，且不能指向本机或局域网）。";

    explicit CDownSaveDlg(QWidget* parent = nullptr);
    ~CDownSaveDlg() override;

    // Set before the dialog is shown.
    void SetBookName(const std::string& name) { m_bookName = name; }
    void SetLinkText(const std::string& link) { m_linkText = link; }
    void SetTorrentUrl(const std::string& url) { m_torrentUrl = url; }
    void SetLocalTorrentPath(const std::string& path) { m_localPath = path; }

    // The category box's text when the user confirmed.
    const std::string& Category() const { return m_category; }
    const std::string& LocalTorrentPath() const { return m_localPath; }
    CSkinProgressCtrl* ProgressBar() const { return m_bar; }
    CKXHtmlView* AdView() const { return m_ad; }
    bool IsFetching() const;

    // Stops a running fetch and ends the dialog with qv::DialogResult::Cancel, as the cancel button does.
    void Cancel();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    bool OnMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam, std::intptr_t& result) override;
    void OnTimer(int id) override;
    // Enter never ends the dialog: only a fetched torrent does.
    void OnOK() override {}
    void OnCancel() override { Cancel(); }

private:
    void FillCategories();
    void OnBarTick();
    void OnConfirm();
    void OnFetch(std::uintptr_t wParam);
    // The message, then confirm again, so the user can retry or cancel.
    void ReportFailure(const char* text);

    std::string m_bookName;
    std::string m_linkText;
    std::string m_torrentUrl;
    std::string m_localPath;
    std::string m_category;
    CSkinProgressCtrl* m_bar = nullptr;
    CKXHtmlView* m_ad = nullptr;
    std::unique_ptr<CHttpFetcher> m_fetcher;
    bool m_closed = false;  // notifications that arrive after cancel are dropped
};
