#pragma once

#include <cstdint>
#include <map>
#include <string>

#include <QDialog>

#include "ui/KXMessage.h"
#include "ui/KXResize.h"
#include "ui/KXSkins.h"
#include "util/MessageTarget.h"

class QEventLoop;

// Base of every dialog and panel. It keeps the Windows model the program is written
// against: children built from a template keep their ids (GetDlgItem), a button click
// becomes OnCommand(id), private messages arrive in OnMessage (posted from any thread
// or sent on the UI thread), timers are addressed by id, and the registered children
// follow the client size (AddResizeCtrl). The background is the skin's region image.
//
//   class CMyDlg : public CKXDialog {
//   public:
//       CMyDlg() : CKXDialog(107) {}
//   protected:
//       bool OnInitDialog() override;          // children exist here
//       bool OnCommand(int id) override;       // true when handled
//       bool OnMessage(unsigned msg, std::uintptr_t w, std::intptr_t l, std::intptr_t& result) override;
//       void OnTimer(int id) override;
//   };
//   dlg.Create(parentWidget);   // as a child panel (hidden until shown), or
//   dlg.DoModal();              // as a modal window: returns the EndDialog code
class CKXDialog : public QDialog, public IMessageTarget, public ISkinItem {
    Q_OBJECT
public:
    explicit CKXDialog(int templateId, QWidget* parent = nullptr);
    ~CKXDialog() override;

    int TemplateId() const { return m_templateId; }

    // Builds the window as a child of `parent` (a panel); it stays hidden until shown.
    bool Create(QWidget* parent);
    // Runs the window modally in its own loop; hiding it does not end the loop, only
    // EndDialog does. Returns the code given to EndDialog.
    virtual int DoModal();
    void EndDialog(int code);
    bool IsInitialised() const { return m_initialised; }
    bool IsChildPanel() const { return m_childPanel; }

    QWidget* GetDlgItem(int id) const;
    template <class T>
    T* Item(int id) const {
        return qobject_cast<T*>(GetDlgItem(id));
    }
    void SetDlgItemString(int id, const std::string& text);
    std::string GetDlgItemString(int id) const;
    // A check box's state; false when `id` is no checkable button.
    bool IsDlgButtonChecked(int id) const;
    void CheckDlgButton(int id, bool on);

    // IMessageTarget: thread-safe, never blocks.
    void PostMsg(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) override;
    std::intptr_t SendMsg(unsigned msg, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
    // Runs a command as if its button or menu entry had been chosen.
    void SendCommand(int id) { SendMsg(qv::Msg::Command, static_cast<std::uintptr_t>(id), 0); }

    // Timers by id: setting a running id restarts it.
    void SetTimer(int id, int milliseconds);
    void KillTimer(int id);
    bool HasTimer(int id) const { return m_timers.count(id) != 0; }

    void AddResizeCtrl(int left, int top, int right, int bottom, QWidget* w) {
        m_resize.AddResizeCtrl(left, top, right, bottom, w);
    }
    CKXResize& Resizer() { return m_resize; }

    // The background-and-shape image; filled by the next LoadSkin.
    void SetRgnImage(const std::string& name) { TheSkins().AddRgnImage(this, name); }
    void ApplySkin(const CKXSkins& skins) override;
    bool HasBackgroundImage() const { return !m_background.IsNull(); }

signals:
    // A command that no handler took (tests and owners may observe it).
    void commandIgnored(int id);

protected:
    // Called once, after the template's children exist.
    virtual bool OnInitDialog();
    // A button click or menu choice; true when handled. Unhandled qv::DialogResult::Ok and
    // qv::DialogResult::Cancel run OnOK and OnCancel.
    virtual bool OnCommand(int id);
    // A private or window message; true when handled (then `result` is returned to a sender).
    virtual bool OnMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam, std::intptr_t& result);
    virtual void OnTimer(int id);
    // Enter and Esc; by default end the dialog with qv::DialogResult::Ok or qv::DialogResult::Cancel
    // (top-level only).
    virtual void OnOK();
    virtual void OnCancel();
    // The client size changed; the base re-lays the registered children.
    virtual void OnSize(int width, int height);

    // Builds the children and runs OnInitDialog when not done yet.
    void EnsureInitialised();
    void DispatchCommand(int id);

    bool event(QEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void done(int r) override;
    void accept() override;
    void reject() override;

private:
    int m_templateId;
    bool m_initialised = false;
    bool m_childPanel = false;
    QSize m_lastClientSize;
    CKXResize m_resize;
    std::map<int, int> m_timers;  // id -> Qt timer id
    SkinImage m_background;
    QEventLoop* m_loop = nullptr;
    int m_result = 0;
};

// The CKXDialog that `w` belongs to (itself or the nearest ancestor), or nullptr.
CKXDialog* OwningDialog(QWidget* w);
