#pragma once

#include <functional>

#include "app/MainDlgIds.h"
#include "ui/KXDialog.h"

class CKXHtmlView;

// The book-share tab (dialog 104): five page buttons over five pages — the home web
// view 1124 and the dialogs 107 (download manager), 106 (reader), 108 (share panel)
// and 112 (settings panel) — all filling the area below the 40-pixel button band.
class CBookShareDlg : public CKXDialog {
    Q_OBJECT
public:
    static constexpr int kButtonBand = 40;

    CBookShareDlg();

    // The dialog classes of the pages come with their own subsystems. The reader is
    // built in; a page without a registered factory is a plain dialog built from its
    // template.
    using PageFactory = std::function<CKXDialog*()>;
    static void RegisterPageFactory(int templateId, PageFactory factory);

    CKXHtmlView* HomeView() const { return m_home; }
    CKXDialog* DownloadPage() const { return m_pages[0]; }
    CKXDialog* ReaderPage() const { return m_pages[1]; }
    CKXDialog* SharePage() const { return m_pages[2]; }
    CKXDialog* SettingsPage() const { return m_pages[3]; }
    bool IsReaderPageVisible() const;

    // What other parts call: the same as pressing the download and reader buttons.
    void ShowDownloadPage() { SendCommand(BookShareIds::kDownloadButton); }
    void ShowReaderPage() { SendCommand(BookShareIds::kReaderButton); }
    // The page button pressed last (BookShareIds::kHomeButton..kSettingsButton).
    int CurrentPage() const { return m_current; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnSize(int width, int height) override;

private:
    void ShowOnly(int buttonId);

    CKXHtmlView* m_home = nullptr;
    CKXDialog* m_pages[4] = {};
    int m_current = BookShareIds::kHomeButton;
};
