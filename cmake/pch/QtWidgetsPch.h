// Precompiled once and reused by every target that builds windows: these headers are most
// of what such a file costs to compile. Only Qt Core, Gui and Widgets, whose headers do not
// look at which Qt modules a target links, so one precompiled copy serves them all.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QColor>
#include <QDialog>
#include <QEvent>
#include <QFont>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
