#pragma once

#include <cstdint>
#include <string>

#include "ui/KXDialog.h"

class CPdfCtrl;
class CSetIntervalDlg;
class CSkinScrollBar;
class CKXEdit;

// The reader panel (template 106): a one-row toolbar over the document view, with a
// page scroll bar, one bookmark per book and timed page turning. It keeps no
// settings; layout, zoom and colours start afresh with every run and carry over from
// one file to the next.
class CReadWindowDlg : public CKXDialog {
    Q_OBJECT
public:
    explicit CReadWindowDlg(QWidget* parent = nullptr);
    ~CReadWindowDlg() override;

    // Opens `path` (nothing happens when no file is there). `bookId` is the shelf
    // book's id, or empty: then a shelf book with exactly this file is looked up. The
    // file is read in the background; the page count shows (and a shelf book's "pn" is
    // written) once it is known.
    void OpenBook(const std::string& path, const std::string& bookId);
    // Closes the open file when it is exactly `path`.
    void CloseIfOpen(const std::string& path);
    void CloseBook();

    // State, in the order the reader keeps it.
    int m_continuous = 0;
    std::string m_bookmarkPage;
    std::string m_filePath;
    std::string m_bookId;
    std::string m_lastSearch;
    int m_twoPage = 1;
    int m_wheelStep = 40;

    CPdfCtrl* PdfCtrl() const { return m_pdf; }
    CSetIntervalDlg* IntervalDlg() const { return m_interval; }
    CSkinScrollBar* ScrollBar() const { return m_scroll; }

    void RefreshPageInfo(bool withTotal);

    // Room the page box needs beside its text: its frame and the line edit's margins.
    static constexpr int kPageBoxMargins = 8;
    void RefreshScrollBar();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    bool OnMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam, std::intptr_t& result) override;
    void OnTimer(int id) override;
    void OnSize(int width, int height) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

    // The system's choosers; tests stand in for them.
    virtual bool ChooseColor(std::uint32_t& colorRef);
    virtual std::string ChooseOpenFile();
    virtual int ShowMenu(int menuId);

private:
    void Refresh();
    void OnDocumentOpened(int pageCount);
    void Search(bool refreshAfter);
    void InsertBookmark();
    void OnWheel(int delta);
    void OnScrollAction(int action);
    void OnIntervalConfirmed();
    void FitPageBoxes();
    bool PreTranslateKey(QWidget* target, class QKeyEvent* key);
    void PreTranslateMouse(QWidget* target, class QMouseEvent* mouse);
    void ShowIntervalPopup();
    // Keys and clicks are looked at on the reader and every widget inside it, nowhere else.
    void Watch(QWidget* w);
    bool IsOwnWidget(const QWidget* w) const;
    static int LinesPerNotchToStep(int lines);

    CPdfCtrl* m_pdf = nullptr;
    CSetIntervalDlg* m_interval = nullptr;
    CSkinScrollBar* m_scroll = nullptr;
    bool m_refreshOnSearchEnd = false;  // Enter started a search that is still running
};
