#include "reader/SetIntervalDlg.h"

#include <climits>

#include <QCheckBox>
#include <QPainter>
#include <QRegularExpressionValidator>

#include "reader/ReaderTemplates.h"
#include "ui/AppMessageBox.h"
#include "ui/KXEdit.h"
#include "util/ResultCodes.h"

namespace {

// A whole number as the dialog framework reads one: optional blanks and sign, digits,
// optional blanks, within the range of int.
bool ParseWholeNumber(const QString& text, int& out) {
    const QString t = text.trimmed();
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok, 10);
    if (!ok || v < INT_MIN || v > INT_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

CSetIntervalDlg::CSetIntervalDlg(QWidget* parent)
    : CKXDialog(RegisterReaderTemplates(IDD_SETINTERVAL), parent) {
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    QFont font = this->font();
    font.setPointSize(8);
    setFont(font);
    hide();
    EnsureInitialised();
}

bool CSetIntervalDlg::OnInitDialog() {
    if (auto* edit = Item<CKXEdit>(IDC_INTERVAL)) {
        // Digits only, as the box's number style asks.
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
    }
    UpdateData(false);
    return true;
}

bool CSetIntervalDlg::UpdateData(bool saveAndValidate) {
    auto* check = Item<QCheckBox>(IDC_INTERVAL_ON);
    auto* edit = Item<CKXEdit>(IDC_INTERVAL);
    if (!check || !edit) return false;
    if (!saveAndValidate) {
        check->setChecked(m_enabled != 0);
        edit->setText(QString::number(m_seconds));
        return true;
    }
    m_enabled = check->isChecked() ? 1 : 0;
    int seconds = 0;
    if (!ParseWholeNumber(edit->text(), seconds)) {
        edit->setFocus();
        edit->selectAll();
        return false;
    }
    m_seconds = seconds;
    return true;
}

bool CSetIntervalDlg::OnCommand(int id) {
    if (id == IDC_INTERVAL_ON) {
        if (auto* check = Item<QCheckBox>(IDC_INTERVAL_ON))
            GetDlgItem(IDC_INTERVAL)->setEnabled(check->isChecked());
        return true;
    }
    if (id == qv::DialogResult::Ok) {
        OnConfirm();
        return true;
    }
    return false;
}

void CSetIntervalDlg::OnConfirm() {
    // The check box is read even when the interval is not a number, and the reader
    // restarts its timer from whatever the fields now hold.
    const bool valid = UpdateData(true);
    if (m_notify) SendKXMessage(m_notify, kMsgIntervalConfirmed, 0, 0);
    if (!valid) {
        // The popup stays open for a correction: the prompt taking the focus is not
        // the user clicking elsewhere.
        m_prompting = true;
        ShowIntegerPrompt();
        m_prompting = false;
        return;
    }
    hide();
}

void CSetIntervalDlg::OnCancel() { hide(); }

void CSetIntervalDlg::OnLoseActivation() {
    hide();
    // Put back what was last confirmed; the interval box follows the restored check box.
    UpdateData(false);
    if (auto* check = Item<QCheckBox>(IDC_INTERVAL_ON))
        GetDlgItem(IDC_INTERVAL)->setEnabled(check->isChecked());
}

bool CSetIntervalDlg::event(QEvent* e) {
    const bool result = CKXDialog::event(e);
    if (e->type() == QEvent::WindowDeactivate && isVisible() && !m_prompting) OnLoseActivation();
    return result;
}

void CSetIntervalDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(rect().adjusted(0, 0, -1, -1));  // the thin popup border
}

void CSetIntervalDlg::ShowIntegerPrompt() { AppMessageBox(this, "请输入一个整数。"); }
