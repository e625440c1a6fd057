/*
 * Reads Qt's platform plugin name; any name starting with "wayland", in any letter case, counts.
 */
#include "ui/WindowSystem.h"

#include <QGuiApplication>

bool IsWaylandSession() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"), Qt::CaseInsensitive);
}
