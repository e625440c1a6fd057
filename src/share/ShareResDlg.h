#pragma once

#include "ui/KXDialog.h"
#include "ui/KXStretchImage.h"

class CKXHtmlView;
class QPainter;
class CKXSplitterWndImage;
class CMakeTorrentDlg;

// The share tab (dialog 108): "发布资源" (1048) shows the torrent maker page in the centre,
// "上传共享" (1049) the site's upload page (view 1121, loaded afresh at every click); the
// ad view 1120 fills the right column; help (1154) opens the site's articles in the
// user's browser. Two splitters part the left column, the centre and the right column;
// the maker page keeps a width of 560 pixels, centred, where the centre is wider.
class CShareResDlg : public CKXDialog {
    Q_OBJECT
public:
    static constexpr int kPreferredMakerWidth = 560;
    static constexpr int kAdColumnWidth = 246;  // the ad view and the right splitter

    CShareResDlg();

    CMakeTorrentDlg* MakerPage() const { return m_maker; }
    CKXHtmlView* UploadView() const { return m_upload; }
    CKXHtmlView* AdView() const { return m_ad; }
    CKXSplitterWndImage* LeftSplitter() const { return m_left; }
    CKXSplitterWndImage* RightSplitter() const { return m_right; }
    bool IsPublishMode() const { return m_publishMode; }

    // Where the title and status strips are drawn (the status strip is empty while the
    // upload page is shown).
    QRect TitleRect() const;
    QRect StatusRect() const;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    bool OnMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam, std::intptr_t& result) override;
    void OnSize(int width, int height) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void EnterPublishMode();
    void EnterShareMode();
    void OnSplitterMoved(const CKXSplitterWndImage* splitter, int pos);
    // The maker page: the whole gap between the splitters (6 pixels from each) when it
    // is narrower than 560, else 560 wide in its middle.
    void PlaceMakerPage();
    void UpdateSplitterRanges();
    // The strips' heights come from their pictures; a skin without them keeps the
    // default skin's, so the layout does not change.
    int TitleHeight() const;
    int StatusHeight() const;
    void DrawStrip(QPainter& p, const CKXStretchImage& image, const QRect& r, const QColor& fallback) const;

    CKXStretchImage m_title;
    CKXStretchImage m_title2;
    CKXStretchImage m_status;
    CKXSplitterWndImage* m_left = nullptr;
    CKXSplitterWndImage* m_right = nullptr;
    CMakeTorrentDlg* m_maker = nullptr;
    CKXHtmlView* m_upload = nullptr;
    CKXHtmlView* m_ad = nullptr;
    bool m_publishMode = true;
};
