/*
 * Gives check boxes and separator lines the shared palette colours; both calls ignore a null
 * widget.
 */
#include "ui/SharedStyles.h"

#include <QAbstractButton>
#include <QWidget>

#include "ui/Palette.h"

void ApplySharedCheckStyle(QAbstractButton* check) {
    if (!check) return;
    check->setStyleSheet(QStringLiteral("QCheckBox{background:%1;color:%2;}QCheckBox:disabled{color:gray;}")
                             .arg(kx::kLabelBack.name(), kx::kCheckText.name()));
}

void ApplySeparatorStyle(QWidget* line) {
    if (!line) return;
    line->setFixedHeight(1);
    // Without auto-fill, the Window colour set below would never be painted into the one-pixel
    // line.
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, kx::kEditBorder);
    line->setPalette(pal);
}
