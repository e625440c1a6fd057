#pragma once

#include <cstdint>

#include "ui/KXDialog.h"

// The auto page-turn popup (template 138) under the reader's "pages" button: whether
// pages turn by themselves and every how many seconds. Confirming sends 0x403 to the
// notify window and hides; losing activation hides and drops what was not confirmed.
// The values live only in memory.
class CSetIntervalDlg : public CKXDialog {
    Q_OBJECT
public:
    explicit CSetIntervalDlg(QWidget* parent = nullptr);

    int m_enabled = 0;
    int m_seconds = 0;
    QWidget* m_notify = nullptr;  // not owned

    // Fields to controls (false) or controls to fields (true, may prompt); the latter
    // is false when the interval box does not hold a whole number.
    bool UpdateData(bool saveAndValidate);
    // What the popup does when the user clicks outside it.
    void OnLoseActivation();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnCancel() override;
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    // The framework's prompt for a whole number.
    virtual void ShowIntegerPrompt();

private:
    void OnConfirm();

    bool m_prompting = false;
};
