#pragma once

#include <string>
#include <vector>

class QWidget;
class CKXDialog;

// Dialog templates are tables: each control has an id, a kind, a rectangle in dialog
// units and a text. The dialog font (宋体 9) gives 6 × 12 base units, so one dialog
// unit is 1.5 pixels both ways.
enum class CtrlKind {
    Button,        // CKXButtonImage (skin image optional)
    Check,         // QCheckBox
    Radio,         // QRadioButton
    Label,         // CKXTransStatic
    Edit,          // CKXEdit; CKXMultiEdit with kStyleMultiline
    Combo,         // CKXComboBoxEx
    List,          // CKXListCtrl
    ProgressList,  // CProgressListCtrl
    Tree,          // CKXTreeCtrlEx
    Group,         // a framed group box
    Picture,       // an icon or picture placeholder
    Spin,          // CKXSpinButton
    Progress,      // CSkinProgressCtrl
    Custom,        // a plain placeholder the owner fills or replaces
};

// Style bits of a template control.
enum CtrlStyle : unsigned {
    kStyleNone = 0,
    kStyleHidden = 1u << 0,
    kStyleDisabled = 1u << 1,
    kStylePassword = 1u << 2,
    kStyleMultiline = 1u << 3,
    kStyleReadOnly = 1u << 4,
    kStyleNumber = 1u << 5,
    kStyleCenter = 1u << 6,
    kStyleRight = 1u << 7,
    kStyleChecked = 1u << 8,
    kStyleBorder = 1u << 9,
};

struct CtrlTemplate {
    int id;
    CtrlKind kind;
    int x, y, cx, cy;  // dialog units
    const char* text;
    unsigned style;
};

struct DialogTemplate {
    int id;
    int cx, cy;  // dialog units
    const char* caption;
    std::vector<CtrlTemplate> controls;
};

// Height of a closed combo box, in dialog units.
inline constexpr int kComboBoxHeightDu = 14;

// Dialog units to pixels by the dialog-font rule (MulDiv by 6/4 and 12/8, rounded).
int DuToPxX(int du);
int DuToPxY(int du);

// The program's own templates (res/) and any a subsystem registered; nullptr when unknown.
const DialogTemplate* FindDialogTemplate(int id);
// Lets a subsystem keep its dialog's table in its own folder; a later registration of the
// same id replaces the earlier one.
void RegisterDialogTemplate(const DialogTemplate& tmpl);

// Creates the template's controls as children of `dlg`, each carrying its id.
void BuildTemplateControls(CKXDialog* dlg, const DialogTemplate& tmpl);

// The direct child of `parent` with control id `id`, or nullptr.
QWidget* FindChildById(const QWidget* parent, int id);
// Control id of a widget built from a template or given one by its owner (0 when none).
int ControlId(const QWidget* w);
void SetControlId(QWidget* w, int id);
