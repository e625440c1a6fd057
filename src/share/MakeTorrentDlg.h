#pragma once

#include <string>

#include <QString>

#include "account/Login.h"
#include "share/TorrentMakeWorker.h"
#include "ui/KXDialog.h"

// The torrent maker page (dialog 109), the share panel's centre in publish mode. A make
// hashes on a worker thread: the window stays live, the panel's status strip shows the
// pieces done, "确定" (1064) is disabled and "取消" (1065) stops the make (nothing is
// written, the fields stay). The fields are locked while a make runs, because a
// successful make resets them.
//
// The source "浏览" (1054) opens a small menu: "选择文件..." (a file chooser) or
// "选择文件夹..." (a folder chooser); a path can also be typed.
class CMakeTorrentDlg : public CKXDialog {
    Q_OBJECT
public:
    // Commands of the source menu.
    static constexpr int kCmdSourceFile = 32950;
    static constexpr int kCmdSourceFolder = 32951;
    static constexpr int kBrowseMenu = 161;
    // The page is laid out for 560 pixels; narrower or wider, its fields and frames
    // stretch and its buttons keep to the right edge, down to 360 pixels.
    static constexpr int kDesignWidth = 560;
    static constexpr int kMinWidth = 360;

    CMakeTorrentDlg();
    ~CMakeTorrentDlg() override;

    bool IsMaking() const { return m_worker.IsRunning(); }
    // What the status strip below the page shows: the hashing progress, or the last
    // make's cancellation; empty otherwise.
    const QString& StatusText() const { return m_status; }

signals:
    void statusChanged();
    // A make ended, after its message was shown and the page reset.
    void makeFinished(int result);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    bool OnMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam, std::intptr_t& result) override;
    void OnSize(int width, int height) override;

private:
    void FitToWidth(int width);
    void ChooseSourceFile();
    void ChooseSourceFolder();
    void ChooseSavePath();
    void TakeSource(const std::string& path);
    void Make();
    void OnMakeDone(TorrentMakeResult result);
    void ResetFields();
    void SetMaking(bool making);
    void SetStatus(const QString& text);
    void ShowMessage(const std::string& text);

    CTorrentMakeWorker m_worker;
    CLoginListener m_login;
    QString m_status;
};
