#include "app/AppIcons.h"

#include <QFile>
#include <QPainter>
#include <QPixmap>

#include "util/AppPath.h"

QIcon AppIcon(int id) {
    const QString base = QString::fromStdString(GetAssetPath() + "res/" + std::to_string(id));
    QIcon icon;
    // The "@2x" twin serves screens scaled to 200 % and panels that ask for a bigger icon.
    for (const QString& file : {base + ".png", base + "@2x.png"}) {
        if (QFile::exists(file)) icon.addFile(file);
    }
    if (icon.isNull()) {
        QPixmap pm(32, 32);
        pm.fill(QColor(0x3E, 0xB4, 0xE5));
        icon.addPixmap(pm);
    }
    return icon;
}
