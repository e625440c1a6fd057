#include "app/AppIcons.h"

#include <QPainter>
#include <QPixmap>

#include "util/AppPath.h"

QIcon AppIcon(int id) {
    QPixmap pm(QString::fromStdString(GetAssetPath() + "res/" + std::to_string(id) + ".png"));
    if (pm.isNull()) {
        pm = QPixmap(32, 32);
        pm.fill(QColor(0x3E, 0xB4, 0xE5));
    }
    return QIcon(pm);
}
