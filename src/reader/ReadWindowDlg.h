#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <QPointer>
#include <QRect>

#include "ui/KXDialog.h"

class CLibrary;
class COpeningPictures;
class CPdfCtrl;
class CPicturesAhead;
class CReaderSidePanel;
class CReadingPlaces;
class CSetIntervalDlg;
class CSkinScrollBar;
class CKXEdit;
struct ReadingPlace;

// The reader panel (template 106): a one-row toolbar over the document view, with a
// page scroll bar, one bookmark per book and timed page turning, a side panel with the
// book's contents and thumbnails, text selection and copy, and full screen. Each
// book's place (page, zoom, layout) is kept when it is closed or the program ends and
// restored when it is opened again, with a picture of that spread shown while the file is
// read; a book without a kept place opens with the layout and zoom of the one before, and
// a shelf book opened for the first time in the first layout shows the picture of its
// first spread made when it was shelved.
// Colours start afresh with every run.
class CReadWindowDlg : public CKXDialog {
    Q_OBJECT
public:
    explicit CReadWindowDlg(QWidget* parent = nullptr);
    ~CReadWindowDlg() override;

    // The library that holds bookmarks and page counts (start-up hands in the program's;
    // without one nothing is kept).
    void SetLibrary(CLibrary& library) { m_library = &library; }

    // Opens `path` (nothing happens when no file is there). `bookId` is the shelf
    // book's id, or empty: then a shelf book with exactly this file is looked up. The
    // file is read in the background; the page count shows (and a shelf book's "pn" is
    // written) once it is known.
    void OpenBook(const std::string& path, const std::string& bookId);
    // Makes in the background the picture a shelf book shows while it is read at its first
    // opening (nothing for a book that has a place kept or a picture already). The
    // shelf's newest books: those of the last kShelfAhead records without either.
    static constexpr int kShelfAhead = 10;
    void PrepareFirstOpening(const std::string& path, const std::string& bookId);
    void PrepareShelf();
    // Pictures are still being made.
    bool PreparingPictures() const;
    // Closes the open file when it is exactly `path`.
    void CloseIfOpen(const std::string& path);
    // The open file `from` now lies at `to`: it is read from there, at the same place.
    void FollowMove(const std::string& from, const std::string& to);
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
    CReaderSidePanel* SidePanel() const { return m_panel; }
    bool IsFullScreen() const { return m_fullScreen; }
    void SetFullScreen(bool on);
    // The open book's place is written now (as closing it would), with a picture of the
    // spread on screen unless `withPicture` is false.
    void StorePlace(bool withPicture = true);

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
    void closeEvent(QCloseEvent* event) override;

    // The system's choosers; tests stand in for them.
    virtual bool PickColor(std::uint32_t& colorRef);
    virtual std::string ChooseOpenFile();
    virtual int ShowMenu(int menuId);

private:
    CLibrary& Library();
    std::string PlacesFolder();
    CReadingPlaces& Places();
    COpeningPictures& Pictures();
    CPicturesAhead& Ahead();
    // The layout a book opens in when it has no place kept: the one its picture made ahead shows.
    bool InFirstLayout() const;
    // A book's place as it is left, taken before the view lets go of the book and
    // written after.
    struct LeftPlace;
    std::optional<LeftPlace> TakePlace(bool withPicture);
    void WritePlace(const LeftPlace& left);
    void ApplyLayout(const ReadingPlace& place);
    void ZoomStep(int direction);
    void ToggleSidePanel();
    void LayoutView(int width, int height);
    void Refresh();
    void OnDocumentOpened(int pageCount);
    void Search(bool refreshAfter);
    void InsertBookmark();
    void OnWheel(int delta);
    void OnScrollAction(int action);
    void OnIntervalConfirmed();
    void FitPageBoxes();
    // Places the toolbar's controls in a row ending at `rightEdge`, hiding what does not fit.
    void FitToolbar(int rightEdge);
    bool PreTranslateKey(QWidget* target, class QKeyEvent* key);
    void PreTranslateMouse(QWidget* target, class QMouseEvent* mouse);
    void ShowIntervalPopup();
    // Keys and clicks are looked at on the reader and every widget inside it, nowhere else.
    void Watch(QWidget* w);
    bool IsOwnWidget(const QWidget* w) const;
    static int LinesPerNotchToStep(int lines);

    CLibrary* m_library = nullptr;
    std::map<int, int> m_toolbarX;  // by control id: where the full toolbar has it
    std::unique_ptr<CReadingPlaces> m_places;
    std::unique_ptr<COpeningPictures> m_pictures;
    std::unique_ptr<CPicturesAhead> m_ahead;
    CPdfCtrl* m_pdf = nullptr;
    CSetIntervalDlg* m_interval = nullptr;
    CSkinScrollBar* m_scroll = nullptr;
    CReaderSidePanel* m_panel = nullptr;
    bool m_refreshOnSearchEnd = false;  // Enter started a search that is still running
    // A left press on the view that turns the page when it is released without a drag.
    bool m_clickPending = false;
    bool m_clickBack = false;
    bool m_fullScreen = false;
    QPointer<QWidget> m_normalParent;
    QRect m_normalGeometry;
};
