/*
 * Turns dialog tables into child widgets. A lookup finds a table by id, first among those
 * registered at run time and then among the built-in ones. BuildTemplateControls makes one widget
 * per row, sizes it from dialog units and tags it with its id. The id is kept as a widget property
 * and copied into the object name, and FindChildById reads it back so dialog code can reach a
 * control by number. Buttons, check boxes, radio buttons and combo boxes report user actions to
 * the dialog through SendCommand with their own id.
 */
#include "ui/DialogTemplate.h"

#include <algorithm>
#include <map>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

#include "ui/KXButtonImage.h"
#include "ui/KXComboBoxEx.h"
#include "ui/KXDialog.h"
#include "ui/KXEdit.h"
#include "ui/KXListCtrl.h"
#include "ui/KXMultiEdit.h"
#include "ui/KXSpinButton.h"
#include "ui/KXTransStatic.h"
#include "ui/KXTreeCtrlEx.h"
#include "ui/Palette.h"
#include "ui/ProgressListCtrl.h"
#include "ui/SkinProgressCtrl.h"

// The tables in res/.
const std::vector<DialogTemplate>& BuiltinDialogTemplates();

namespace {
// The property that holds a widget's control id; ControlId reads 0 where it is not set.
constexpr const char* kIdProperty = "kxControlId";

std::map<int, DialogTemplate>& Registered() {
    // Made on first use, so a registration from any other initialiser finds the map already built.
    static std::map<int, DialogTemplate> map;
    return map;
}

// MulDiv(du, base, divisor) with Windows' rounding of halves away from zero.
int MulDivRound(int v, int num, int den) {
    // Multiplies in 64 bits so the product cannot overflow before the division. DuToPxX(3) is 18 /
    // 4 = 4.5, which becomes 5, and -3 becomes -5: halves go away from zero on both sides.
    const long long p = static_cast<long long>(v) * num;
    return static_cast<int>(p >= 0 ? (p + den / 2) / den : -((-p + den / 2) / den));
}

QWidget* MakeControl(CKXDialog* dlg, const CtrlTemplate& c) {
    const QString text = QString::fromUtf8(c.text ? c.text : "");
    const int id = c.id;
    switch (c.kind) {
        case CtrlKind::Button: {
            auto* b = new CKXButtonImage(dlg);
            b->setText(text);
            QObject::connect(b, &QAbstractButton::clicked, dlg, [dlg, id] { dlg->SendCommand(id); });
            return b;
        }
        case CtrlKind::Check: {
            auto* b = new QCheckBox(text, dlg);
            b->setChecked(c.style & kStyleChecked);
            QObject::connect(b, &QAbstractButton::clicked, dlg, [dlg, id] { dlg->SendCommand(id); });
            return b;
        }
        case CtrlKind::Radio: {
            auto* b = new QRadioButton(text, dlg);
            // Radio buttons do not uncheck each other by themselves, so the owner decides which
            // one stays checked.
            b->setAutoExclusive(false);
            b->setChecked(c.style & kStyleChecked);
            QObject::connect(b, &QAbstractButton::clicked, dlg, [dlg, id] { dlg->SendCommand(id); });
            return b;
        }
        case CtrlKind::Label: {
            auto* l = new CKXTransStatic(dlg);
            l->setText(text);
            Qt::Alignment a = Qt::AlignVCenter;
            // kStyleCenter wins over kStyleRight, and with neither bit the text is left-aligned.
            a |= (c.style & kStyleCenter)  ? Qt::AlignHCenter
                 : (c.style & kStyleRight) ? Qt::AlignRight
                                           : Qt::AlignLeft;
            l->setAlignment(a);
            return l;
        }
        case CtrlKind::Edit: {
            // A multi-line edit takes only kStyleReadOnly; the password and number bits apply only
            // to single-line edits.
            if (c.style & kStyleMultiline) {
                auto* m = new CKXMultiEdit(dlg);
                m->setText(text);
                m->setReadOnly(c.style & kStyleReadOnly);
                return m;
            }
            auto* e = new CKXEdit(dlg);
            e->setText(text);
            if (c.style & kStylePassword) e->setEchoMode(QLineEdit::Password);
            if (c.style & kStyleReadOnly) e->setReadOnly(true);
            if (c.style & kStyleNumber) e->SetNumberOnly(true);
            return e;
        }
        case CtrlKind::Combo: {
            auto* cb = new CKXComboBoxEx(dlg);
            // activated fires only on a user's choice, not when code sets the selection.
            QObject::connect(cb, qOverload<int>(&QComboBox::activated), dlg,
                             [dlg, id](int) { dlg->SendCommand(id); });
            return cb;
        }
        case CtrlKind::List:
            return new CKXListCtrl(dlg);
        case CtrlKind::ProgressList:
            return new CProgressListCtrl(dlg);
        case CtrlKind::Tree:
            return new CKXTreeCtrlEx(dlg);
        case CtrlKind::Group: {
            auto* g = new QGroupBox(text, dlg);
            g->setStyleSheet(QStringLiteral("QGroupBox{border:1px solid %1;margin-top:6px;}"
                                            "QGroupBox::title{subcontrol-origin:margin;left:6px;}")
                                 .arg(kx::kFrame.name()));
            return g;
        }
        case CtrlKind::Picture: {
            auto* l = new QLabel(dlg);
            return l;
        }
        case CtrlKind::Spin:
            return new CKXSpinButton(dlg);
        case CtrlKind::Progress:
            return new CSkinProgressCtrl(dlg);
        case CtrlKind::Custom:
            return new QWidget(dlg);
    }
    // Reached only for a value outside the enumeration, so the caller still never gets null.
    return new QWidget(dlg);
}
}  // namespace

int DuToPxX(int du) { return MulDivRound(du, 6, 4); }
int DuToPxY(int du) { return MulDivRound(du, 12, 8); }

const DialogTemplate* FindDialogTemplate(int id) {
    auto it = Registered().find(id);
    // Registered tables are checked first, so registering an id that is also built in overrides
    // the built-in table.
    if (it != Registered().end()) return &it->second;
    for (const DialogTemplate& t : BuiltinDialogTemplates()) {
        if (t.id == id) return &t;
    }
    return nullptr;
}

void RegisterDialogTemplate(const DialogTemplate& tmpl) { Registered()[tmpl.id] = tmpl; }

void BuildTemplateControls(CKXDialog* dlg, const DialogTemplate& tmpl) {
    for (const CtrlTemplate& c : tmpl.controls) {
        QWidget* w = MakeControl(dlg, c);
        SetControlId(w, c.id);
        // A combo box's template height is that of its dropped-down list; the box itself
        // is one line high.
        const int cy = c.kind == CtrlKind::Combo ? std::min(c.cy, kComboBoxHeightDu) : c.cy;
        // At 1.5 pixels per unit, a row at (4, 12) sized 364 × 72 lands at (6, 18) with 546 × 108
        // pixels, and a combo box clamped to 14 units is 21 pixels high.
        w->setGeometry(DuToPxX(c.x), DuToPxY(c.y), DuToPxX(c.cx), DuToPxY(cy));
        w->setEnabled(!(c.style & kStyleDisabled));
        w->setVisible(!(c.style & kStyleHidden));
    }
}

QWidget* FindChildById(const QWidget* parent, int id) {
    if (!parent) return nullptr;
    // Only direct children are searched, in the parent's child order, and the first match wins.
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && ControlId(w) == id) return w;
    }
    return nullptr;
}

int ControlId(const QWidget* w) { return w ? w->property(kIdProperty).toInt() : 0; }

void SetControlId(QWidget* w, int id) {
    if (!w) return;
    w->setProperty(kIdProperty, id);
    // The object name id followed by the number lets style sheets and name lookups find the
    // control as well.
    w->setObjectName(QStringLiteral("id%1").arg(id));
}
