#include "reader/ReadWindowDlg.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include <QApplication>
#include <QChildEvent>
#include <QCloseEvent>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QWheelEvent>

#include "library/Library.h"
#include "library/LibraryPaths.h"
#include "library/LibraryRecords.h"
#include "reader/OpeningPictures.h"
#include "reader/PdfCtrl.h"
#include "reader/PicturesAhead.h"
#include "reader/ReaderTemplates.h"
#include "reader/ReadingPlaces.h"
#include "reader/SetIntervalDlg.h"
#include "reader/SidePanel.h"
#include "reader/ToolbarFit.h"
#include "ui/DialogTemplate.h"
#include "ui/KXButtonImage.h"
#include "ui/KXEdit.h"
#include "ui/KXTransStatic.h"
#include "ui/PopupMenu.h"
#include "ui/SkinScrollBar.h"
#include "util/AppPath.h"
#include "util/FileSystem.h"
#include "util/ThreadHandOff.h"

namespace {

const QColor kEditBorder(172, 221, 242);
const QColor kEditBack(225, 241, 254);
const QColor kAccentText(62, 180, 229);
const QColor kSearchText(192, 192, 192);

struct ButtonSkin {
    int id;
    const char* name;
};
constexpr ButtonSkin kButtonSkins[] = {
    {IDC_SINGLE, "single"},         {IDC_DOUBLE, "doublePage"},
    {IDC_CONTINUOUS, "continuous"}, {IDC_ZOOM, "zoom"},
    {IDC_PAGES, "pages"},           {IDC_COLOR, "color"},
    {IDC_PREV, "prevPage"},         {IDC_NEXT, "nextPage"},
    {IDC_SEARCH, "search"},         {IDC_OPEN, "open"},
    {IDC_CLOSE, "close"},           {IDC_CONTENTS, "contents"},
    {IDC_FULLSCREEN, "fullScreen"},
};

// The toolbar, left to right: the view's controls from the left, the panel, full screen and
// file buttons against the right. On a narrow reader the least used go first (lowest rank
// first; 0 never): what turns pages, shows where one is and closes the book stays.
struct ToolSlot {
    int id;
    bool right;
    int dropRank;
};
constexpr ToolSlot kToolbar[] = {
    {IDC_SINGLE, false, 6},   {IDC_DOUBLE, false, 6},    {IDC_CONTINUOUS, false, 3}, {IDC_ZOOM, false, 4},
    {IDC_PAGES, false, 2},    {IDC_COLOR, false, 1},     {IDC_PREV, false, 0},       {IDC_NEXT, false, 0},
    {IDC_PAGE_BOX, false, 0}, {IDC_TOTAL, false, 10},    {IDC_SEARCH_BOX, false, 8}, {IDC_SEARCH, false, 5},
    {IDC_CONTENTS, true, 9},  {IDC_FULLSCREEN, true, 7}, {IDC_OPEN, true, 11},       {IDC_CLOSE, true, 0},
};

// Steps of Ctrl+wheel and Ctrl+plus/minus, in percent.
constexpr double kZoomSteps[] = {25, 50, 75, 100, 125, 150, 200, 300, 400};

bool IsTextBox(const QWidget* w) { return qobject_cast<const QLineEdit*>(w) != nullptr; }

QRect DuRect(int x, int y, int cx, int cy) { return QRect(DuToPxX(x), DuToPxY(y), DuToPxX(cx), DuToPxY(cy)); }

}  // namespace

CReadWindowDlg::CReadWindowDlg(QWidget* parent)
    : CKXDialog(RegisterReaderTemplates(IDD_READWINDOW), parent) {}

CReadWindowDlg::~CReadWindowDlg() {
    // The program ends (or the reader goes) with a book open: its place is kept.
    if (m_pdf) StorePlace(/*withPicture=*/false);
}

CLibrary& CReadWindowDlg::Library() {
    if (m_library) return *m_library;
    // Start-up hands the reader the program's library; one made without it has no file
    // to keep bookmarks and page counts in.
    static CLibrary none;
    return none;
}

std::string CReadWindowDlg::PlacesFolder() {
    // Beside the library file, wherever that is.
    const std::string library = Library().GetPath();
    const auto slash = library.find_last_of('/');
    return slash == std::string::npos ? CIOUti::GetAppPath() : library.substr(0, slash + 1);
}

CReadingPlaces& CReadWindowDlg::Places() {
    if (!m_places) m_places = std::make_unique<CReadingPlaces>(PlacesFolder() + CReadingPlaces::kFileName);
    return *m_places;
}

COpeningPictures& CReadWindowDlg::Pictures() {
    if (!m_pictures)
        m_pictures = std::make_unique<COpeningPictures>(PlacesFolder() + COpeningPictures::kFolderName);
    return *m_pictures;
}

CPicturesAhead& CReadWindowDlg::Ahead() {
    if (!m_ahead) {
        CPicturesAhead::Hooks hooks;
        hooks.viewSize = [this] {
            // A reader never shown yet has not laid out its view for its size.
            LayoutView(width(), height());
            return m_pdf->size();
        };
        hooks.ratio = [this] { return m_pdf->devicePixelRatioF(); };
        hooks.wanted = [this](const std::string& bookId, const std::string& file) {
            // A book open now gets its picture when it is closed.
            return !(bookId == m_bookId && file == m_filePath) && !Places().Find(bookId, file);
        };
        m_ahead = std::make_unique<CPicturesAhead>(Pictures(), std::move(hooks));
    }
    return *m_ahead;
}

void CReadWindowDlg::PrepareFirstOpening(const std::string& path, const std::string& bookId) {
    EnsureInitialised();
    Ahead().Add(bookId, path);
}

void CReadWindowDlg::PrepareShelf() {
    EnsureInitialised();
    // Newest last on the shelf; their checks cost a look at the file each, so only a few.
    std::vector<std::pair<std::string, std::string>> books;
    ForEachBookRecord(Library().Document(), [&](const tag_BookRecord& book) {
        books.emplace_back(book.id, book.file);
        return true;
    });
    int queued = 0;
    for (auto it = books.rbegin(); it != books.rend() && queued < kShelfAhead; ++it) {
        const auto& [id, file] = *it;
        if (!FileExists(file) || Places().Find(id, file) || !Pictures().Find(id, file).isNull()) continue;
        Ahead().Add(id, file);
        ++queued;
    }
}

bool CReadWindowDlg::PreparingPictures() const { return m_ahead && m_ahead->Busy(); }

bool CReadWindowDlg::InFirstLayout() const {
    return m_twoPage == 1 && m_continuous == 0 && m_pdf->Zoom() == CPdfCtrl::kFitPage;
}

int CReadWindowDlg::LinesPerNotchToStep(int lines) {
    if (lines == 0) return 40;
    // More than 120 lines a notch (or "a screen a notch") would make a step of 0,
    // and the wheel loop would never end.
    return std::max(1, 120 / std::max(1, lines));
}

bool CReadWindowDlg::OnInitDialog() {
    SetRgnImage("ReadWindow");
    for (const ButtonSkin& b : kButtonSkins) {
        if (auto* button = Item<CKXButtonImage>(b.id)) TheSkins().AddBtnImage(button, b.name);
    }
    QFont editFont(QString::fromUtf8("宋体"), 9);
    editFont.setWeight(QFont::Bold);
    if (auto* page = Item<CKXEdit>(IDC_PAGE_BOX)) {
        page->SetBorderColor(kEditBorder);
        page->SetBackColor(kEditBack);
        page->SetTextColor(kAccentText);
        page->setFont(editFont);
    }
    if (auto* search = Item<CKXEdit>(IDC_SEARCH_BOX)) {
        search->SetBorderColor(kEditBorder);
        search->SetBackColor(kEditBack);
        search->SetTextColor(kSearchText);
        search->setFont(editFont);
        search->SetHintText("SEARCHHERE...");
    }
    if (auto* total = Item<CKXTransStatic>(IDC_TOTAL)) total->SetTextColor(kAccentText);
    FitPageBoxes();
    for (const ToolSlot& slot : kToolbar) {
        if (QWidget* w = GetDlgItem(slot.id)) m_toolbarX[slot.id] = w->x();
    }

    m_pdf = new CPdfCtrl(this);
    SetControlId(m_pdf, IDC_PDF);
    m_pdf->setGeometry(DuRect(45, 32, 561, 204));
    m_pdf->SetSinglePage(!m_twoPage);
    m_pdf->show();
    // A search runs over several event-loop turns; Enter in the search box refreshes
    // once it has landed on its hit.
    connect(m_pdf, &CPdfCtrl::DocumentOpened, this, &CReadWindowDlg::OnDocumentOpened);
    connect(m_pdf, &CPdfCtrl::CurrentPageChanged, this, [this](int page) {
        if (m_panel) m_panel->SetCurrentPage(page);
    });

    m_panel = new CReaderSidePanel(m_pdf, this);
    m_panel->hide();
    connect(m_panel, &CReaderSidePanel::PageChosen, this, [this](int page) {
        m_pdf->GoToPage(page);
        Refresh();
    });
    connect(m_pdf, &CPdfCtrl::SearchFinished, this, [this] {
        if (m_refreshOnSearchEnd) {
            m_refreshOnSearchEnd = false;
            Refresh();
        }
    });

    m_interval = new CSetIntervalDlg(this);
    m_interval->m_notify = this;

    m_scroll = new CSkinScrollBar(Qt::Vertical, this);
    SetControlId(m_scroll, IDC_SCROLL);
    m_scroll->setGeometry(DuRect(689, 25, 9, 228));
    m_scroll->ReloadBitmap();
    m_scroll->setRange(0, 0);
    m_scroll->setPageStep(0);
    m_scroll->setValue(0);
    m_scroll->setTracking(false);
    m_scroll->show();
    connect(m_scroll, &QAbstractSlider::actionTriggered, this, &CReadWindowDlg::OnScrollAction);
    connect(m_scroll, &QAbstractSlider::sliderReleased, this, [this] {
        m_pdf->GoToPage(m_scroll->sliderPosition());
        Refresh();
    });

    m_wheelStep = LinesPerNotchToStep(QApplication::wheelScrollLines());
    Watch(this);
    Refresh();
    return true;
}

// --- page box and scroll bar -------------------------------------------------

void CReadWindowDlg::FitPageBoxes() {
    // The template's boxes are too narrow for five digits in the fonts here: the page box
    // and the total grow to fit them, and the search box and its button move along.
    QWidget* page = GetDlgItem(IDC_PAGE_BOX);
    QWidget* total = GetDlgItem(IDC_TOTAL);
    QWidget* search = GetDlgItem(IDC_SEARCH_BOX);
    QWidget* searchButton = GetDlgItem(IDC_SEARCH);
    if (!page || !total || !search || !searchButton) return;
    const int pageNeed = page->fontMetrics().horizontalAdvance(QStringLiteral("88888")) + kPageBoxMargins;
    const int totalNeed = total->fontMetrics().horizontalAdvance(QStringLiteral("/ 88888")) + 2;
    int shift = 0;
    if (pageNeed > page->width()) {
        shift = pageNeed - page->width();
        page->resize(pageNeed, page->height());
    }
    total->move(total->x() + shift, total->y());
    if (totalNeed > total->width()) {
        shift += totalNeed - total->width();
        total->resize(totalNeed, total->height());
    }
    search->move(search->x() + shift, search->y());
    searchButton->move(searchButton->x() + shift, searchButton->y());
}

void CReadWindowDlg::RefreshPageInfo(bool withTotal) {
    const int page = m_pdf->GetCurrentPage();
    const int count = m_pdf->GetPageCount();
    if (count != 0) {
        SetDlgItemString(IDC_PAGE_BOX, std::to_string(page));
        if (withTotal) SetDlgItemString(IDC_TOTAL, "/ " + std::to_string(count));
    } else {
        SetDlgItemString(IDC_PAGE_BOX, "0");
        SetDlgItemString(IDC_TOTAL, " ");
    }
}

void CReadWindowDlg::RefreshScrollBar() {
    const int count = m_pdf->GetPageCount();
    const int page = m_pdf->GetCurrentPage();
    if (count == 0) {
        m_scroll->setEnabled(false);
        return;
    }
    m_scroll->setEnabled(true);
    m_scroll->setRange(0, count);
    m_scroll->setPageStep(1);
    m_scroll->setValue(page);
    m_scroll->update();
}

void CReadWindowDlg::Refresh() {
    RefreshPageInfo(true);
    RefreshScrollBar();
    if (m_panel) m_panel->SetCurrentPage(m_pdf->GetCurrentPage());
}

void CReadWindowDlg::OnScrollAction(int action) {
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
        case QAbstractSlider::SliderPageStepSub:
            m_pdf->PreviousPage();
            break;
        case QAbstractSlider::SliderSingleStepAdd:
        case QAbstractSlider::SliderPageStepAdd:
            m_pdf->NextPage();
            break;
        case QAbstractSlider::SliderToMinimum:
            m_pdf->FirstPage();
            break;
        case QAbstractSlider::SliderToMaximum:
            m_pdf->LastPage();
            break;
        default:
            return;  // thumb tracking is only passed on
    }
    // The bar applies its own step after this signal; setting the value here wins.
    Refresh();
}

// --- opening and closing -------------------------------------------------------

struct CReadWindowDlg::LeftPlace {
    std::string bookId, file;
    ReadingPlace place;
    bool keepPicture = true;  // the picture it has stays (it never moved from it)
    QImage picture;           // else this one replaces it (null: none)
};

void CReadWindowDlg::OpenBook(const std::string& path, const std::string& bookId) {
    EnsureInitialised();
    if (!FileExists(path)) return;
    // The place of the book open until now is written once the next one is being read:
    // its two files (one a picture to encode) then cost the opening nothing.
    std::optional<LeftPlace> left = TakePlace(/*withPicture=*/true);
    CLibrary& library = Library();
    m_filePath = path;
    m_bookId = bookId;
    if (m_bookId.empty()) m_bookId = library.FindBookIdByFile(path);
    if (left && (left->file == path || (!left->bookId.empty() && left->bookId == m_bookId))) {
        WritePlace(*left);  // the same book again opens where it was just left
        left.reset();
    }
    // The book opens where it was left, in the layout it was read in.
    const std::optional<ReadingPlace> place = Places().Find(m_bookId, path);
    m_pdf->show();
    m_pdf->OpenDocument(path, place ? place->page : 1);
    if (place) ApplyLayout(*place);  // while the file is read: nothing is laid out twice
    m_pdf->SetSinglePage(!m_twoPage);
    // Where it was left shows at once, while the file is read; a shelf book opened for
    // the first time shows its first spread, if it was made ahead for this layout.
    if (place || (!m_bookId.empty() && InFirstLayout()))
        m_pdf->SetOpeningPicture(Pictures().Find(m_bookId, path));
    if (m_panel) m_panel->Reset();
    Refresh();
    if (left) WritePlace(*left);

    m_bookmarkPage.clear();
    if (m_bookId.empty()) {
        library.GetFileBookmark(path, m_bookmarkPage);
    } else {
        library.GetBookAttribute(m_bookId, "bookmark", m_bookmarkPage);
    }
    // The page count ("pn" of a shelf book, the total text) follows once the view has
    // read the file.
    Refresh();
}

void CReadWindowDlg::OnDocumentOpened(int pageCount) {
    if (!m_bookId.empty()) Library().SetBookAttribute(m_bookId, "pn", std::to_string(pageCount), 1);
    if (m_panel) m_panel->Reset();
    Refresh();
}

void CReadWindowDlg::StorePlace(bool withPicture) {
    if (std::optional<LeftPlace> left = TakePlace(withPicture)) WritePlace(*left);
}

std::optional<CReadWindowDlg::LeftPlace> CReadWindowDlg::TakePlace(bool withPicture) {
    // Only a book whose pages are known has a place; one still being read keeps its old one.
    if (m_filePath.empty() || !m_pdf || m_pdf->GetPageCount() == 0) return std::nullopt;
    LeftPlace left;
    left.bookId = m_bookId;
    left.file = m_filePath;
    left.place.page = m_pdf->GetCurrentPage();
    left.place.zoom = m_pdf->Zoom();
    left.place.twoPage = m_twoPage;
    left.place.continuous = m_continuous;
    // A book closed before it moved from where it was opened keeps the picture it has.
    // While the reader goes, its windows are half gone and cannot be painted: the picture
    // of another place goes then.
    left.keepPicture = m_pdf->ShowsOpeningPicture();
    if (!left.keepPicture && withPicture) left.picture = m_pdf->SpreadPicture();
    return left;
}

void CReadWindowDlg::WritePlace(const LeftPlace& left) {
    Places().Store(left.bookId, left.file, left.place);
    if (!left.keepPicture) Pictures().Store(left.bookId, left.file, left.picture);
}

void CReadWindowDlg::ApplyLayout(const ReadingPlace& place) {
    // The same steps as the toolbar's buttons, so the view modes keep their rules.
    if (place.twoPage) {
        OnCommand(IDC_DOUBLE);
        return;
    }
    OnCommand(IDC_SINGLE);
    if (m_continuous != place.continuous) OnCommand(IDC_CONTINUOUS);
    m_pdf->SetZoom(place.zoom);
}

void CReadWindowDlg::CloseIfOpen(const std::string& path) {
    if (path == m_filePath) CloseBook();
}

void CReadWindowDlg::FollowMove(const std::string& from, const std::string& to) {
    if (from.empty() || from != m_filePath || to == from) return;
    // The same book again opens where it was just left (its place is kept by its id).
    const std::string bookId = m_bookId;
    OpenBook(to, bookId);
}

void CReadWindowDlg::CloseBook() {
    EnsureInitialised();
    StorePlace();
    m_pdf->CloseDocument();
    if (m_panel) m_panel->Reset();
    m_pdf->hide();
    m_bookmarkPage.clear();
    m_filePath.clear();
    m_bookId.clear();
    Refresh();
}

// --- commands --------------------------------------------------------------------

bool CReadWindowDlg::OnCommand(int id) {
    const bool single = m_twoPage == 0;
    switch (id) {
        case IDC_SINGLE:
            if (!single) {
                m_pdf->SetSinglePage(true);
                Refresh();
                m_twoPage = 0;
            }
            return true;
        case IDC_DOUBLE:
            if (single) {
                m_pdf->SetSinglePage(false);
                m_pdf->SetZoom(CPdfCtrl::kFitPage);
                Refresh();
                m_twoPage = 1;
                m_continuous = 0;
                m_pdf->SetContinuous(false);
            }
            return true;
        case IDC_CONTINUOUS:
            if (single) {
                m_continuous = !m_continuous;
                m_pdf->SetContinuous(m_continuous != 0);
                Refresh();
            }
            return true;
        case IDC_ZOOM:
            if (single) ShowMenu(IDM_READER_ZOOM);
            return true;
        case ID_FIT_PAGE:
        case ID_FIT_WIDTH:
        case ID_ZOOM_100:
        case ID_ZOOM_125:
        case ID_ZOOM_150:
        case ID_ZOOM_200: {
            static const std::pair<int, double> zooms[] = {{ID_FIT_PAGE, CPdfCtrl::kFitPage},
                                                           {ID_FIT_WIDTH, CPdfCtrl::kFitWidth},
                                                           {ID_ZOOM_100, 100},
                                                           {ID_ZOOM_125, 125},
                                                           {ID_ZOOM_150, 150},
                                                           {ID_ZOOM_200, 200}};
            if (single) {
                for (auto [cmd, zoom] : zooms) {
                    if (cmd == id) m_pdf->SetZoom(zoom);
                }
            }
            return true;
        }
        case IDC_PAGES:
            ShowIntervalPopup();
            return true;
        case IDC_COLOR:
            ShowMenu(IDM_READER_COLOR);
            return true;
        case ID_BACKGROUND_COLOR:
        case ID_PAGE_COLOR: {
            std::uint32_t color = 0;
            if (PickColor(color)) {
                if (id == ID_BACKGROUND_COLOR) {
                    m_pdf->SetBackgroundColor(color);
                } else {
                    m_pdf->SetPageColor(color);
                }
            }
            return true;
        }
        case ID_DEFAULT_COLORS:
            m_pdf->RestoreDefaultColors();
            return true;
        case ID_INSERT_BOOKMARK:
            InsertBookmark();
            return true;
        case ID_GOTO_BOOKMARK:
            if (!m_bookmarkPage.empty()) {
                m_pdf->GoToPage(std::atoi(m_bookmarkPage.c_str()));
                Refresh();
            }
            return true;
        case ID_FIRST_PAGE:
            m_pdf->FirstPage();
            Refresh();
            return true;
        case ID_LAST_PAGE:
            m_pdf->LastPage();
            Refresh();
            return true;
        case IDC_PREV:
            m_pdf->PreviousPage();
            Refresh();
            return true;
        case IDC_NEXT:
            m_pdf->NextPage();
            Refresh();
            return true;
        case IDC_SEARCH:
            Search(false);
            return true;
        case IDC_OPEN: {
            const std::string path = ChooseOpenFile();
            if (!path.empty()) OpenBook(path, "");
            return true;
        }
        case IDC_CLOSE:
            CloseBook();
            return true;
        case IDC_CONTENTS:
            ToggleSidePanel();
            return true;
        case IDC_FULLSCREEN:
            SetFullScreen(!m_fullScreen);
            return true;
        case ID_COPY_TEXT:
            m_pdf->CopySelection();
            return true;
        default:
            return false;
    }
}

void CReadWindowDlg::InsertBookmark() {
    const int page = m_pdf->GetCurrentPage();
    if (page < 1) return;
    m_bookmarkPage = std::to_string(page);
    if (m_bookId.empty()) {
        Library().SetFileBookmark(m_filePath, m_bookmarkPage, 1);
    } else {
        Library().SetBookAttribute(m_bookId, "bookmark", m_bookmarkPage, 1);
    }
}

void CReadWindowDlg::Search(bool refreshAfter) {
    const std::string text = GetDlgItemString(IDC_SEARCH_BOX);
    if (text.empty()) return;
    if (text != m_lastSearch) {
        m_pdf->FindInDocument(text.c_str());
        m_lastSearch = text;
    } else {
        m_pdf->FindInDocument(nullptr);
    }
    if (!refreshAfter) return;
    Refresh();
    m_refreshOnSearchEnd = m_pdf->SearchBusy();
}

void CReadWindowDlg::ShowIntervalPopup() {
    QWidget* button = GetDlgItem(IDC_PAGES);
    if (!button || !m_interval) return;
    m_interval->move(button->mapToGlobal(QPoint(0, button->height())));
    m_interval->show();
    m_interval->raise();
    m_interval->activateWindow();
}

bool CReadWindowDlg::PickColor(std::uint32_t& colorRef) {
    const QColor c = QColorDialog::getColor(QColor(Qt::white), this);
    if (!c.isValid()) return false;
    colorRef = static_cast<std::uint32_t>(c.red()) | (static_cast<std::uint32_t>(c.green()) << 8) |
               (static_cast<std::uint32_t>(c.blue()) << 16);
    return true;
}

std::string CReadWindowDlg::ChooseOpenFile() {
    const QString path = QFileDialog::getOpenFileName(this, QString::fromUtf8("打开 Adobe PDF 文件"),
                                                      QString::fromStdString(GetSaveFolder()),
                                                      QString::fromUtf8("Adobe PDF 文件 (*.pdf)"));
    return path.toStdString();
}

int CReadWindowDlg::ShowMenu(int menuId) { return ShowPopupMenu(menuId, this); }

// --- messages and timer ------------------------------------------------------------

bool CReadWindowDlg::OnMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam,
                               std::intptr_t& result) {
    if (msg == kMsgIntervalConfirmed) {
        OnIntervalConfirmed();
        return true;
    }
    if (msg == kMsgReaderWheel) {
        OnWheel(static_cast<std::int16_t>(wParam & 0xFFFF));
        return true;
    }
    return CKXDialog::OnMessage(msg, wParam, lParam, result);
}

void CReadWindowDlg::OnIntervalConfirmed() {
    KillTimer(kAutoTurnTimer);
    if (!m_interval || !m_interval->m_enabled) return;
    long long ms = static_cast<long long>(m_interval->m_seconds) * 1000;
    if (ms <= 0) ms = 100;
    SetTimer(kAutoTurnTimer, static_cast<int>(std::min<long long>(ms, INT32_MAX)));
}

void CReadWindowDlg::OnTimer(int id) {
    if (id != kAutoTurnTimer) return;
    m_pdf->NextPage();
    Refresh();
}

void CReadWindowDlg::OnWheel(int delta) {
    if (!m_continuous) {
        if (delta > 0) {
            m_pdf->PreviousPage();
        } else {
            m_pdf->NextPage();
        }
        Refresh();
        return;
    }
    const int before = m_pdf->GetCurrentPage();
    // Whole steps only; what is left over is not carried to the next message.
    for (int d = delta; d >= m_wheelStep; d -= m_wheelStep) m_pdf->ScrollStep(true);
    for (int d = delta; d <= -m_wheelStep; d += m_wheelStep) m_pdf->ScrollStep(false);
    if (m_pdf->GetCurrentPage() != before) {
        RefreshPageInfo(false);
        RefreshScrollBar();
    }
}

void CReadWindowDlg::OnSize(int width, int height) {
    CKXDialog::OnSize(width, height);
    if (!m_pdf) return;
    LayoutView(width, height);
    const int s = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    m_scroll->setGeometry(width - s, 31, s, height - 25);
    FitToolbar(width - s);
}

void CReadWindowDlg::FitToolbar(int rightEdge) {
    std::vector<reader::ToolbarItem> items;
    std::vector<QWidget*> widgets;
    for (const ToolSlot& slot : kToolbar) {
        QWidget* w = GetDlgItem(slot.id);
        if (!w) continue;
        reader::ToolbarItem item;
        item.right = slot.right;
        item.x = slot.right ? 0 : m_toolbarX[slot.id];
        item.width = w->width();
        item.gapAfter = slot.id == IDC_FULLSCREEN ? DuToPxX(4) : 0;
        item.dropRank = slot.dropRank;
        items.push_back(item);
        widgets.push_back(w);
    }
    const std::vector<reader::ToolbarSpot> spots = reader::FitToolbar(items, rightEdge, DuToPxX(2));
    for (std::size_t i = 0; i < widgets.size(); ++i) {
        widgets[i]->move(spots[i].x, widgets[i]->y());
        widgets[i]->setVisible(spots[i].shown);
    }
}

void CReadWindowDlg::LayoutView(int width, int height) {
    const int s = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The side panel, when shown, takes the left of the view's place.
    const int panel = m_panel && m_panel->isVisibleTo(this) ? CReaderSidePanel::kWidth : 0;
    if (m_panel) m_panel->setGeometry(1, 31, panel, height - 25);
    m_pdf->setGeometry(1 + panel, 31, width - s - 2 - panel, height - 25);
}

void CReadWindowDlg::ToggleSidePanel() {
    if (!m_panel) return;
    m_panel->setVisible(!m_panel->isVisibleTo(this));
    LayoutView(width(), height());
    m_panel->SetCurrentPage(m_pdf->GetCurrentPage());
}

void CReadWindowDlg::ZoomStep(int direction) {
    // Zoom follows the zoom menu's rule: single-page layout only.
    if (m_twoPage || !m_pdf) return;
    const double now = m_pdf->EffectivePercent();
    double next = 0;
    if (direction > 0) {
        for (double step : kZoomSteps) {
            if (step > now + 0.5) {
                next = step;
                break;
            }
        }
    } else {
        for (double step : kZoomSteps) {
            if (step < now - 0.5) next = step;
        }
    }
    if (next > 0) m_pdf->SetZoom(next);
}

void CReadWindowDlg::SetFullScreen(bool on) {
    EnsureInitialised();
    if (on == m_fullScreen) return;
    m_fullScreen = on;
    if (on) {
        // The whole reader, toolbar and all, becomes a window of its own over the screen.
        m_normalParent = parentWidget();
        m_normalGeometry = geometry();
        if (m_normalParent) setParent(nullptr, Qt::Window);
        showFullScreen();
    } else if (m_normalParent) {
        setParent(m_normalParent, Qt::Widget);
        setGeometry(m_normalGeometry);
        show();
    } else {
        showNormal();
        setGeometry(m_normalGeometry);
    }
    activateWindow();
    setFocus();
}

void CReadWindowDlg::closeEvent(QCloseEvent* event) {
    if (m_fullScreen) {
        // Closing the full-screen window only leaves full screen; the reader stays.
        event->ignore();
        SetFullScreen(false);
        return;
    }
    CKXDialog::closeEvent(event);
}

// --- keys and clicks, looked at before they reach their target -------------------------

bool CReadWindowDlg::IsOwnWidget(const QWidget* w) const { return w == this || isAncestorOf(w); }

void CReadWindowDlg::Watch(QWidget* w) {
    // Only the reader's own widgets: popups it owns are windows of their own.
    if (!IsOwnWidget(w)) return;
    w->removeEventFilter(this);  // never twice
    w->installEventFilter(this);
    for (QObject* child : w->children()) {
        if (child->isWidgetType()) Watch(static_cast<QWidget*>(child));
    }
}

bool CReadWindowDlg::eventFilter(QObject* watched, QEvent* event) {
    MarkTakenOver(event);  // events posted to its widgets by the render worker pass here first
    const QEvent::Type type = event->type();
    if (type == QEvent::ChildAdded) {
        // Widgets that join later are looked at too.
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child && child->isWidgetType()) Watch(static_cast<QWidget*>(child));
        return false;
    }
    if (type == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        auto* target = qobject_cast<QWidget*>(watched);
        if (!m_pdf || !target || !IsOwnWidget(target)) return false;
        const int delta = static_cast<std::int16_t>(wheel->angleDelta().y());
        if (wheel->modifiers() & Qt::ControlModifier) {
            if (delta != 0) ZoomStep(delta > 0 ? 1 : -1);
            return true;
        }
        // The bar would scroll itself; a turn over it counts as a turn over the reader,
        // which the main window passes on as 0x404. In full screen there is no main
        // window around the reader to do that.
        if (watched == m_scroll || (m_fullScreen && watched == m_pdf)) {
            OnWheel(delta);
            return true;
        }
        return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
        type != QEvent::MouseButtonRelease) {
        return false;
    }
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target || !m_pdf || !IsOwnWidget(target)) return false;
    if (type == QEvent::KeyPress) {
        // Only the first delivery: a key ignored by its target travels up to us again.
        QWidget* focus = target->window()->focusWidget();
        if (target != (focus ? focus : target->window())) return false;
        return PreTranslateKey(target, static_cast<QKeyEvent*>(event));
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Only where the click lands, not on its way up through the parents.
    if (target->childAt(mouse->position().toPoint())) return false;
    PreTranslateMouse(target, mouse);
    return false;  // clicks always go on to their target
}

bool CReadWindowDlg::PreTranslateKey(QWidget* target, QKeyEvent* key) {
    const int id = ControlId(target);
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::ControlModifier) {
        switch (key->key()) {
            case Qt::Key_F:
                if (auto* box = Item<CKXEdit>(IDC_SEARCH_BOX)) {
                    box->setFocus(Qt::ShortcutFocusReason);
                    box->selectAll();
                }
                return true;
            case Qt::Key_C: {
                // A text box's own selection is its to copy.
                auto* edit = qobject_cast<QLineEdit*>(target);
                if (edit && edit->hasSelectedText()) return false;
                return m_pdf->CopySelection();
            }
            case Qt::Key_Plus:
            case Qt::Key_Equal:
                ZoomStep(1);
                return true;
            case Qt::Key_Minus:
                ZoomStep(-1);
                return true;
            default:
                break;
        }
    }
    switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (id == IDC_PAGE_BOX) {
                // Text that is not a number gives 0, and the view clamps it.
                m_pdf->GoToPage(std::atoi(GetDlgItemString(IDC_PAGE_BOX).c_str()));
                return true;
            }
            if (id == IDC_SEARCH_BOX) {
                Search(true);
                return true;
            }
            return false;
        case Qt::Key_Left:
        case Qt::Key_Up:
        case Qt::Key_PageUp:
            m_pdf->PreviousPage();
            Refresh();
            return true;
        case Qt::Key_Right:
        case Qt::Key_Down:
        case Qt::Key_PageDown:
            m_pdf->NextPage();
            Refresh();
            return true;
        case Qt::Key_Space:
            if (IsTextBox(target)) return false;  // typed into the box
            if (mods & Qt::ShiftModifier) {
                m_pdf->PreviousPage();
            } else {
                m_pdf->NextPage();
            }
            Refresh();
            return true;
        case Qt::Key_Home:
        case Qt::Key_End:
            if (IsTextBox(target)) return false;
            if (key->key() == Qt::Key_Home) {
                m_pdf->FirstPage();
            } else {
                m_pdf->LastPage();
            }
            Refresh();
            return true;
        case Qt::Key_F11:
            SetFullScreen(!m_fullScreen);
            return true;
        case Qt::Key_Escape:
            if (!m_fullScreen) return false;  // the main window's own Esc
            SetFullScreen(false);
            return true;
        default:
            return false;
    }
}

void CReadWindowDlg::PreTranslateMouse(QWidget* /*target*/, QMouseEvent* mouse) {
    if (mouse->button() != Qt::LeftButton) return;
    if (mouse->type() == QEvent::MouseButtonRelease) {
        if (m_continuous) Refresh();  // the view may have been scrolled by dragging
        // A click turns the page when it ends, so that a drag can select text instead.
        if (!m_clickPending) return;
        m_clickPending = false;
        if (m_pdf->IsSelectingText()) return;
        if (m_clickBack) {
            m_pdf->PreviousPage();
        } else {
            m_pdf->NextPage();
        }
        Refresh();
        return;
    }
    m_clickPending = false;
    if (m_continuous) {
        m_pdf->setFocus();
        return;
    }
    const QRect view(m_pdf->mapToGlobal(QPoint(0, 0)), m_pdf->size());
    if (!view.contains(mouse->globalPosition().toPoint())) return;
    m_clickPending = true;
    m_clickBack = m_twoPage && mouse->position().x() < m_pdf->width() / 2;
}

void CReadWindowDlg::contextMenuEvent(QContextMenuEvent* event) {
    // A right click on selected text offers to copy it; anywhere else, the bookmarks.
    const bool onSelection = m_pdf && m_pdf->IsOnSelection(m_pdf->mapFromGlobal(event->globalPos()));
    ShowMenu(onSelection ? IDM_READER_COPY : IDM_READER_BOOKMARK);
    event->accept();
}
