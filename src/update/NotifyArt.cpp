/*
 * Paints the popup's pictures and its hand cursor with QPainter at run time. Each picture starts
 * from Canvas, which sizes the pixmap for the screen density and tags it with that ratio, so the
 * drawing code works in the popup's logical pixels. NotifyBitmap maps the three public ids to the
 * painter functions.
 */
#include "update/NotifyArt.h"

#include <algorithm>
#include <cmath>

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

namespace {

// A transparent w x h picture at the density of the sharpest screen (2 at 200 %).
QPixmap Canvas(int w, int h) {
    // The ratio is rounded up to a whole number and never goes below 1. A 1.5 screen gets 2, so
    // the 211 × 130 background is 422 × 260 device pixels.
    const qreal ratio = std::max<qreal>(1.0, std::ceil(qGuiApp ? qGuiApp->devicePixelRatio() : 1.0));
    QPixmap pm(QSize(w, h) * ratio);
    pm.setDevicePixelRatio(ratio);
    pm.fill(Qt::transparent);
    return pm;
}

QPixmap Background() {
    QPixmap pm = Canvas(211, 130);
    // An opaque fill replaces the transparent one from Canvas: the background covers the whole
    // popup.
    pm.fill(QColor("#DFF5FB"));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Title strip: the drag area and the close box.
    QLinearGradient strip(0, 0, 0, 26);
    strip.setColorAt(0, QColor("#5CC3EC"));
    strip.setColorAt(1, QColor("#3EB4E5"));
    p.fillRect(0, 0, 211, 26, strip);
    // A small bell left of the title.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255));
    QPainterPath bell;
    bell.moveTo(14, 19);
    bell.cubicTo(14, 8, 15, 6, 20, 6);
    bell.cubicTo(25, 6, 26, 8, 26, 19);
    bell.closeSubpath();
    p.drawPath(bell);
    p.drawEllipse(QPointF(20, 20.5), 2, 2);
    // Close box at 188..203 × 5..20.
    p.setPen(QPen(QColor(255, 255, 255), 1.6));
    p.setBrush(QColor(255, 255, 255, 40));
    // The half-pixel offsets put the outline on pixel centres. The box covers the area
    // CNotifyWnd::HitTest treats as Close: 8 to 23 px from the right edge of the 211 px popup.
    p.drawRoundedRect(QRectF(188.5, 5.5, 15, 15), 2, 2);
    p.drawLine(QPointF(192, 9), QPointF(200, 17));
    p.drawLine(QPointF(200, 9), QPointF(192, 17));
    // Body panel and footer rule.
    p.setPen(QColor("#ACDDF2"));
    p.setBrush(QColor(255, 255, 255));
    p.drawRoundedRect(QRectF(8.5, 32.5, 194, 74), 3, 3);
    p.setPen(QColor("#ACDDF2"));
    p.drawLine(8, 109, 203, 109);
    // Frame.
    p.setBrush(Qt::NoBrush);
    p.setPen(QColor("#2A8FBF"));
    p.drawRect(0, 0, 210, 129);
    return pm;
}

QPixmap Envelope() {
    QPixmap pm = Canvas(16, 12);
    QPainter p(&pm);
    p.setPen(QColor("#2A8FBF"));
    p.setBrush(QColor("#FFF6C8"));
    p.drawRect(0, 0, 15, 11);
    p.drawLine(0, 0, 8, 6);
    p.drawLine(15, 0, 7, 6);
    return pm;
}

QPixmap NextButton() {
    QPixmap pm = Canvas(25, 25);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor("#2A8FBF"));
    p.setBrush(QColor("#3EB4E5"));
    p.drawEllipse(QRectF(1, 1, 23, 23));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255));
    const QPointF arrow[] = {{9, 6.5}, {18, 12.5}, {9, 18.5}};
    p.drawPolygon(arrow, 3);
    return pm;
}

}  // namespace

QPixmap NotifyBitmap(int id) {
    // Unknown ids fall to the default and give a null pixmap, which CNotifyWnd::Paint skips or
    // replaces with a plain fill.
    switch (id) {
        case kBitmapNoticeIcon:
            return Envelope();
        case kBitmapNoticeBackground:
            return Background();
        case kBitmapNoticeNext:
            return NextButton();
        default:
            return {};
    }
}

QCursor NotifyHandCursor() {
    QPixmap pm = Canvas(32, 32);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath hand;
    // Index finger pointing up, the other fingers folded, the palm below.
    hand.addRoundedRect(QRectF(8, 1, 5, 16), 2.5, 2.5);
    hand.addRoundedRect(QRectF(13, 9, 4.5, 9), 2, 2);
    hand.addRoundedRect(QRectF(17.5, 10, 4.5, 8), 2, 2);
    hand.addRoundedRect(QRectF(22, 11, 4, 8), 2, 2);
    hand.addRoundedRect(QRectF(8, 14, 18, 12), 4, 4);
    hand.addRoundedRect(QRectF(3, 12, 6, 4), 2, 2);
    // Winding fill plus simplified() merges the overlapping rounded rectangles into one outline.
    // The pen then draws only the hand's outer edge, not the seams between the fingers.
    hand.setFillRule(Qt::WindingFill);
    p.setPen(QPen(Qt::black, 1.2));
    p.setBrush(Qt::white);
    p.drawPath(hand.simplified());
    // The hot spot (10, 1) is the top of the index finger, which spans x 8 to 13 from y 1.
    return QCursor(pm, 10, 1);
}
