/*
 * Adapts QDialog to a message- and id-based dialog model. The constructor sizes the window from
 * its template; Create (as a panel) or DoModal (as a window) then builds the template's children
 * once and calls OnInitDialog. Posted messages come in through event(): commands go to OnCommand,
 * then OnOK or OnCancel, and all other messages go to OnMessage. Timers map caller ids to Qt timer
 * ids. EndDialog stores the result code and exits the nested loop that DoModal runs.
 */
#include "ui/KXDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QTimerEvent>

#include "ui/DialogTemplate.h"
#include "ui/KXStretchImage.h"
#include "ui/Palette.h"
#include "util/ResultCodes.h"
#include "util/ThreadHandOff.h"

CKXDialog::CKXDialog(int templateId, QWidget* parent) : QDialog(parent), m_templateId(templateId) {
    if (const DialogTemplate* t = FindDialogTemplate(templateId)) {
        // The template's width and height are in dialog units and are turned into pixels here.
        resize(DuToPxX(t->cx), DuToPxY(t->cy));
        if (t->caption) setWindowTitle(QString::fromUtf8(t->caption));
    }
    // Kept as the "old" size that the first OnSize relayout measures against.
    m_lastClientSize = size();
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

CKXDialog::~CKXDialog() {
    // Qt timers are stopped here, so no OnTimer call can reach a partly destroyed object.
    for (const auto& [id, timer] : m_timers) killTimer(timer);
    // Destroyed inside its own modal loop: the loop ends as if cancelled, unless the
    // dialog had already ended with a code.
    if (m_loop) m_loop->exit(m_result ? m_result : qv::DialogResult::Cancel);
}

bool CKXDialog::Create(QWidget* parent) {
    // Set before the children are built, so OnInitDialog already sees IsChildPanel() as true.
    m_childPanel = true;
    setParent(parent, Qt::Widget);
    hide();
    EnsureInitialised();
    return true;
}

void CKXDialog::EnsureInitialised() {
    if (m_initialised) return;
    m_initialised = true;
    if (const DialogTemplate* t = FindDialogTemplate(m_templateId)) BuildTemplateControls(this, *t);
    m_lastClientSize = size();
    OnInitDialog();
}

int CKXDialog::DoModal() {
    // Reset first, so a code left from an earlier run is not returned again. OnInitDialog can call
    // EndDialog to skip showing the window at all.
    m_result = 0;
    if (parentWidget()) setWindowModality(Qt::ApplicationModal);
    EnsureInitialised();
    if (!m_result) {
        show();
        QEventLoop loop;
        m_loop = &loop;
        // A quitting application ends the loop as Cancel instead of leaving DoModal blocked.
        connect(qApp, &QCoreApplication::aboutToQuit, &loop,
                [&loop] { loop.exit(qv::DialogResult::Cancel); });
        // The dialog may be destroyed while its loop runs (its parent went, or it was
        // deleted by a handler): the destructor ends the loop, and nothing of this
        // object may be touched once it returns.
        QPointer<CKXDialog> alive(this);
        const int code = loop.exec(QEventLoop::DialogExec);
        // When the dialog was destroyed, the loop's exit code is the only result left to return.
        if (!alive) return code;
        m_loop = nullptr;
    }
    hide();
    return m_result;
}

void CKXDialog::EndDialog(int code) {
    m_result = code;
    // Mirrored into QDialog's own result, so result() agrees with the code DoModal returns.
    setResult(code);
    if (m_loop) m_loop->exit(code);
    // A panel stays visible after EndDialog; only a top-level window hides.
    if (!m_childPanel) hide();
}

// QDialog's done, accept and reject are sent into the same paths, so subclass overrides of OnOK
// and OnCancel also see the built-in exits.
void CKXDialog::done(int r) { EndDialog(r); }
void CKXDialog::accept() { OnOK(); }
void CKXDialog::reject() { OnCancel(); }

QWidget* CKXDialog::GetDlgItem(int id) const { return FindChildById(this, id); }

void CKXDialog::SetDlgItemString(int id, const std::string& text) {
    if (QWidget* w = GetDlgItem(id)) {
        const QString t = QString::fromStdString(text);
        // Labels, buttons and edits all carry a "text" property.
        if (!w->setProperty("text", t)) w->setWindowTitle(t);
    }
}

std::string CKXDialog::GetDlgItemString(int id) const {
    QWidget* w = GetDlgItem(id);
    if (!w) return {};
    QVariant v = w->property("text");
    // An empty string for both a missing id and a widget without a text property.
    return v.isValid() ? v.toString().toStdString() : std::string();
}

bool CKXDialog::IsDlgButtonChecked(int id) const {
    const auto* button = Item<QAbstractButton>(id);
    return button && button->isChecked();
}

void CKXDialog::CheckDlgButton(int id, bool on) {
    if (auto* button = Item<QAbstractButton>(id)) button->setChecked(on);
}

void CKXDialog::PostMsg(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) {
    PostKXMessage(this, msg, wParam, lParam);
}

std::intptr_t CKXDialog::SendMsg(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) {
    return SendKXMessage(this, msg, wParam, lParam);
}

void CKXDialog::SetTimer(int id, int milliseconds) {
    // Stopping the old Qt timer first keeps a restarted id from firing twice. A negative interval
    // becomes 0.
    KillTimer(id);
    m_timers[id] = startTimer(std::max(0, milliseconds));
}

void CKXDialog::KillTimer(int id) {
    auto it = m_timers.find(id);
    if (it == m_timers.end()) return;
    killTimer(it->second);
    m_timers.erase(it);
}

void CKXDialog::timerEvent(QTimerEvent* e) {
    // A linear search over the ids; an event that matches none goes on to QDialog.
    for (const auto& [id, timer] : m_timers) {
        if (timer == e->timerId()) {
            OnTimer(id);
            return;
        }
    }
    QDialog::timerEvent(e);
}

bool CKXDialog::event(QEvent* e) {
    MarkTakenOver(e);  // it may have been posted by a worker
    if (e->type() == CKXMessageEvent::EventType()) {
        auto* m = static_cast<CKXMessageEvent*>(e);
        if (m->msg == qv::Msg::Command) {
            // Only the low 16 bits carry the id: a wParam of 0x00010064 runs command 100.
            DispatchCommand(static_cast<int>(m->wParam & 0xFFFF));
            m->handled = true;
        } else {
            m->handled = OnMessage(m->msg, m->wParam, m->lParam, m->result);
        }
        // Every message event counts as consumed, whether or not a handler took it, so QDialog
        // never sees these events.
        return true;
    }
    return QDialog::event(e);
}

void CKXDialog::DispatchCommand(int id) {
    // A subclass handler comes first. Ok and Cancel get their defaults only when it returns false,
    // and any other id is only signalled.
    if (OnCommand(id)) return;
    if (id == qv::DialogResult::Ok) {
        OnOK();
    } else if (id == qv::DialogResult::Cancel) {
        OnCancel();
    } else {
        emit commandIgnored(id);
    }
}

bool CKXDialog::OnInitDialog() { return true; }
bool CKXDialog::OnCommand(int) { return false; }
bool CKXDialog::OnMessage(unsigned, std::uintptr_t, std::intptr_t, std::intptr_t&) { return false; }
void CKXDialog::OnTimer(int) {}

void CKXDialog::OnOK() {
    if (!m_childPanel) EndDialog(qv::DialogResult::Ok);
}

void CKXDialog::OnCancel() {
    if (!m_childPanel) EndDialog(qv::DialogResult::Cancel);
}

void CKXDialog::OnSize(int width, int height) { m_resize.Relayout(m_lastClientSize, QSize(width, height)); }

void CKXDialog::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    // OnSize must run before the stored size is updated, because Relayout needs the old and the
    // new size.
    OnSize(width(), height());
    m_lastClientSize = size();
}

void CKXDialog::keyPressEvent(QKeyEvent* e) {
    // A panel leaves Enter and Esc to its window.
    if (m_childPanel &&
        (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
        // Ignoring the key lets it propagate to the parent window, which ends or confirms there.
        e->ignore();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        OnCancel();
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        OnOK();
        return;
    }
    QDialog::keyPressEvent(e);
}

void CKXDialog::ApplySkin(const CKXSkins& skins) {
    m_background = skins.Image(SkinName());
    update();
}

void CKXDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!m_background.IsNull()) {
        // The whole background image is stretched as a nine-patch, so its border areas keep their
        // size.
        DrawNinePatch(p, rect(), m_background.pixmap, m_background.pixmap.rect(), m_background.borders);
        return;
    }
    // Nothing is painted, and since the widget is not marked opaque, the parent shows through.
    if (SkinName().empty()) return;  // a plain panel takes its parent's look
    p.fillRect(rect(), kx::kWindowBack);
    p.setPen(kx::kFrame);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

CKXDialog* OwningDialog(QWidget* w) {
    // The search starts at w itself, so a dialog passed in returns itself.
    for (; w; w = w->parentWidget()) {
        if (auto* d = qobject_cast<CKXDialog*>(w)) return d;
    }
    return nullptr;
}
