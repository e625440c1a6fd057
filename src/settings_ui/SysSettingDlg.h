#pragma once

#include "net/TextRequest.h"
#include "ui/KXDialog.h"

class CAdStripDlg;
class CBaseSettingDlg;
class CKXButtonImage;
class CKXHtmlView;
class CKXSplitterWndImage;
class COptionDlg;
class IUpdateFlowOwner;

// The settings panel (112), the page behind the main window's "系统设置" button. A column
// of four buttons on the left switches the centre between the basic page (113), the
// advanced page (114) and the site's account page (web view 1119), or runs the update
// check (1097); a right column (web view 1122) and a bottom strip (115) show the site's
// ads. Two splitters (1127, 1128) size the columns; the centre pages are then at most 520
// pixels wide, centred between them. The update check runs through `updates` (the main
// window's flow); without one the button does nothing.
class CSysSettingDlg : public CKXDialog {
    Q_OBJECT
public:
    static constexpr int kPreferredPageWidth = 520;

    explicit CSysSettingDlg(IUpdateFlowOwner* updates = nullptr);
    ~CSysSettingDlg() override;

    CBaseSettingDlg* BasePage() const { return m_base; }
    COptionDlg* OptionPage() const { return m_option; }
    CKXHtmlView* AccountView() const { return m_account; }
    CKXHtmlView* AdView() const { return m_adView; }
    CAdStripDlg* AdStrip() const { return m_adStrip; }
    CKXSplitterWndImage* LeftSplitter() const { return m_left; }
    CKXSplitterWndImage* RightSplitter() const { return m_right; }
    // True while the update button's check waits for the version file.
    bool IsCheckingUpdate() const { return m_checking; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    bool OnMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam, std::intptr_t& result) override;
    void OnSize(int width, int height) override;

private:
    void SelectButton(int id);
    void ShowSettingsPage(bool basic);
    void ShowAccountPage();
    void OnSplitterMoved(const CKXSplitterWndImage* splitter, int pos);
    void PlacePages();
    void UpdateSplitterRanges();
    void StartUpdateCheck();
    void OnUpdateAnswer();

    CBaseSettingDlg* m_base = nullptr;
    COptionDlg* m_option = nullptr;
    CKXHtmlView* m_account = nullptr;
    CKXHtmlView* m_adView = nullptr;
    CAdStripDlg* m_adStrip = nullptr;
    CKXSplitterWndImage* m_left = nullptr;
    CKXSplitterWndImage* m_right = nullptr;
    IUpdateFlowOwner* m_updates;
    CTextRequest m_versionRequest;
    bool m_checking = false;
};
