// Draws the program's own default skin: every named image as a BMP in
// <out>/Skins/Default/Sys/ with skin.txt (frames and borders per image), the image
// lists, the scroll bar and menu pictures, the icons and picture 147 in <out>/res/, and
// the application icon of the desktop's theme in <out>/icons/hicolor/. Every picture is
// drawn twice: "name.ext" at its size and "name@2x.ext" at twice that, from the same
// drawing, for screens scaled to 200 % (the controls pick the twin there).
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// These are the shared palette. kAccent colours caption bands and pressed buttons, kFrame the
// one-pixel frames, kBack canvas fills, kDeep dark text and outlines, and kLight, kMid and kPale
// the light fills.
const QColor kAccent(0x3E, 0xB4, 0xE5), kLight(0xDF, 0xF5, 0xFB), kMid(0xAC, 0xDD, 0xF2),
    kFrame(0xB4, 0xDC, 0xFF), kBack(0xF0, 0xF9, 0xFF), kDeep(0x25, 0x57, 0x84), kPale(0xD5, 0xF0, 0xF8);

// The Sys folder with a trailing slash. main sets it before any picture is painted, and SysFile
// appends names to it.
QString g_sys;
// skin.txt as it is written, under a .tmp name until main renames it.
std::ofstream g_index;
int g_scale = 1;  // 1, then 2 for the "@2x" twins

// A picture of w x h (logical) pixels at the current scale; painters on it draw in
// logical pixels.
QImage Canvas(int w, int h, QImage::Format format = QImage::Format_RGB32) {
    // At scale 2, a 300 x 180 canvas is 600 x 360 pixels. Because the device pixel ratio is set,
    // painters keep using logical coordinates, so one drawing routine serves both sizes.
    QImage img(w * g_scale, h * g_scale, format);
    img.setDevicePixelRatio(g_scale);
    return img;
}

// "name.ext", or "name@2x.ext" for the twin.
QString PictureFile(const QString& folder, const QString& name, const char* ext) {
    return folder + name + (g_scale == 1 ? QString() : QStringLiteral("@%1x").arg(g_scale)) + '.' +
           QLatin1String(ext);
}

QString SysFile(const std::string& name) { return PictureFile(g_sys, QString::fromStdString(name), "bmp"); }

QFont Font(int px, bool bold = false) {
    // The size is set in pixels, so text has the same logical size on every canvas and doubles
    // with the @2x twin. If this family is missing, Qt substitutes another font.
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

bool g_writeFailed = false;  // any image that could not be written fails the run

// Records the failure but lets the run continue, so every unwritable file is reported before main
// returns 1.
bool Written(bool ok, const QString& path) {
    if (!ok) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        g_writeFailed = true;
    }
    return ok;
}

bool Save(const QImage& img, const QString& path) {
    // Converts to 24-bit RGB before saving, so each BMP written through here has the same format
    // and no alpha.
    return Written(img.convertToFormat(QImage::Format_RGB888).save(path), path);
}

// Frames and borders are logical pixels, the same for both sizes: written once.
void Index(const std::string& name, int frames, int l, int t, int r, int b, int ownText = 0) {
    // Only the scale-1 pass writes, so each name appears once. A line reads, for example, "home 5
    // 4 4 4 4", with " 1" appended when the control draws its own text.
    if (g_scale != 1) return;
    g_index << name << ' ' << frames << ' ' << l << ' ' << t << ' ' << r << ' ' << b;
    if (ownText) g_index << " 1";
    g_index << '\n';
}

// A one-pixel line along the inside of `r`'s edges, on whole pixels at any scale.
void FrameLine(QPainter& p, const QRect& r) {
    p.setBrush(Qt::NoBrush);
    // The half-pixel inset makes a one-pixel pen cover exactly the outermost row and column
    // instead of straddling two, at either scale.
    p.drawRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5));
}

void RoundedFill(QPainter& p, const QRectF& r, const QColor& top, const QColor& bottom, const QColor& edge,
                 qreal radius) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    QPainterPath path;
    // The half-pixel inset keeps the outline's stroke inside r.
    path.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    p.fillPath(path, g);
    p.setPen(edge);
    p.drawPath(path);
}

// Five frames: normal, hover, pressed, disabled, selected.
void Button(const std::string& name, int w, int h, const QString& caption, int border = 4,
            bool ownText = false) {
    // Frames sit side by side: frame i spans x from i*w to i*w+w, so the strip is five buttons
    // wide.
    QImage img = Canvas(w * 5, h);
    img.fill(kBack);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    struct Look {
        QColor top, bottom, edge, text;
    } looks[5] = {
        {Qt::white, kLight, kFrame, kDeep},                     // normal
        {kLight, kMid, kAccent, kDeep},                         // hover
        {kAccent, QColor(0x2A, 0x9A, 0xCC), kDeep, Qt::white},  // pressed
        {QColor(0xF4, 0xF4, 0xF4), QColor(0xE4, 0xE4, 0xE4), QColor(0xC8, 0xC8, 0xC8),
         QColor(0xA0, 0xA0, 0xA0)},
        {QColor(0x64, 0xD0, 0xF6), kAccent, QColor(0x38, 0xAF, 0xE2), Qt::white},  // selected
    };
    for (int i = 0; i < 5; ++i) {
        const QRectF r(i * w, 0, w, h);
        // The corner radius is a quarter of the height, capped at 4, so a 17-pixel button gets 4
        // and a 12-pixel one gets 3.
        RoundedFill(p, r, looks[i].top, looks[i].bottom, looks[i].edge, std::min(4, h / 4));
        p.setPen(QPen(looks[i].text, 1.6));
        // The captions "x", "max" and "min" are drawn as window-control glyphs, not as text.
        if (caption == QLatin1String("x")) {
            p.drawLine(QPointF(i * w + 5, 5), QPointF(i * w + w - 5, h - 5));
            p.drawLine(QPointF(i * w + w - 5, 5), QPointF(i * w + 5, h - 5));
        } else if (caption == QLatin1String("max")) {
            p.drawRect(QRectF(i * w + 4.5, 4.5, w - 9, h - 9));
        } else if (caption == QLatin1String("min")) {
            p.drawLine(QPointF(i * w + 4, h - 6), QPointF(i * w + w - 4, h - 6));
        } else if (!ownText) {
            // The text size is h-8 clamped to 11..14 pixels, so 24 gives 14, 21 gives 13 and 17
            // gives 11. Only the selected frame (i == 4) is bold.
            p.setFont(Font(std::max(11, std::min(14, h - 8)), i == 4));
            p.drawText(r, Qt::AlignCenter, caption);
        }
    }
    p.end();
    // The index entry is written only if the image was saved.
    if (Save(img, SysFile(name))) Index(name, 5, border, border, border, border, ownText ? 1 : 0);
}

// A tab under a list: light when normal, white with an accent edge along the top when
// pressed or selected. The button draws its own caption in its own colour and font.
void Tab(const std::string& name, int w, int h) {
    QImage img = Canvas(w * 5, h);
    img.fill(kBack);
    QPainter p(&img);
    const QColor tops[5] = {kLight, QColor(0xEF, 0xF9, 0xFF), Qt::white, QColor(0xF4, 0xF4, 0xF4), Qt::white};
    for (int i = 0; i < 5; ++i) {
        const QRect r(i * w, 0, w, h);
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, tops[i]);
        // The pressed (2) and selected (4) frames fade to white, and the rest fade to kPale.
        g.setColorAt(1, i == 2 || i == 4 ? Qt::white : kPale);
        p.fillRect(r, g);
        p.setPen(kFrame);
        // The rectangle starts one pixel above the canvas, so its top line falls outside and only
        // the sides and bottom are drawn.
        FrameLine(p, QRect(r.left(), -1, w, h + 1));
        // The pressed and selected frames get a three-pixel accent bar along their bottom edge.
        if (i == 2 || i == 4) p.fillRect(QRect(r.left() + 1, r.bottom() - 2, w - 2, 3), kAccent);
    }
    p.end();
    // Borders of 4 with the own-text flag, since these tabs draw no caption.
    if (Save(img, SysFile(name))) Index(name, 5, 4, 4, 4, 4, 1);
}

// A window background: caption band, light body, frame; corners kept when stretched.
void Background(const std::string& name, int band, const QString& title, int footer = 0) {
    // The height grows with band and footer. Frame, with band 46 and footer 30, needs 46+30+40 =
    // 116, which is raised to 120.
    const int w = 300, h = std::max(120, band + footer + 40);
    // With a title, the fixed left and right parts (180 and 60) keep the logo and title
    // unstretched; without one, only 8-pixel edges are kept.
    const int left = title.isEmpty() ? 8 : 180, right = title.isEmpty() ? 8 : 60;
    QImage img = Canvas(w, h);
    img.fill(kBack);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    if (band > 0) {
        QLinearGradient g(0, 0, 0, band);
        g.setColorAt(0, QColor(0x64, 0xD0, 0xF6));
        g.setColorAt(1, kAccent);
        p.fillRect(0, 0, w, band, g);
    }
    if (footer > 0) p.fillRect(0, h - footer, w, footer, kLight);
    p.setPen(kFrame);
    FrameLine(p, QRect(0, 0, w, h));
    if (!title.isEmpty()) {
        p.setPen(Qt::white);
        p.setFont(Font(15, true));
        // The title starts at x 34, right of the 16-pixel logo at x 10, and stays within the
        // 180-pixel fixed left part.
        p.drawText(QRect(34, 0, left - 34, std::min(band, 28)), Qt::AlignVCenter | Qt::AlignLeft, title);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(10, 6, 16, 16), 3, 3);
        p.setPen(kAccent);
        p.setFont(Font(12, true));
        p.drawText(QRectF(10, 6, 16, 16), Qt::AlignCenter, QStringLiteral("悦"));
    }
    p.end();
    // Top and bottom borders are at least 8, so the frame line is kept in the fixed edges even
    // with no band or footer.
    if (Save(img, SysFile(name))) Index(name, 1, left, std::max(band, 8), right, std::max(footer, 8));
}

// The about box shows this picture as it is (300 x 180, the dialog's own size).
void AboutPicture() {
    QImage img = Canvas(300, 180);
    img.fill(kBack);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 28);
    g.setColorAt(0, QColor(0x64, 0xD0, 0xF6));
    g.setColorAt(1, kAccent);
    p.fillRect(0, 0, 300, 28, g);
    p.setPen(Qt::white);
    p.setFont(Font(13, true));
    p.drawText(QRect(10, 0, 200, 28), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("关于悦卷阅读器"));
    RoundedFill(p, QRectF(24, 48, 48, 48), QColor(0x64, 0xD0, 0xF6), kAccent, kDeep, 8);
    p.setPen(Qt::white);
    p.setFont(Font(30, true));
    p.drawText(QRectF(24, 48, 48, 48), Qt::AlignCenter, QStringLiteral("悦"));
    p.setPen(kDeep);
    p.setFont(Font(18, true));
    p.drawText(QRect(88, 46, 200, 26), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("悦卷阅读器"));
    p.setFont(Font(12));
    p.drawText(QRect(88, 72, 200, 20), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("版本 1.0.0.1"));
    p.drawText(QRect(88, 92, 200, 20), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("悦卷网 版权所有"));
    p.setPen(kFrame);
    FrameLine(p, QRect(0, 0, 300, 180));
    p.end();
    // Zero borders and one frame, so the picture is used whole.
    if (Save(img, SysFile("About"))) Index("About", 1, 0, 0, 0, 0);
}

void Stretch(const std::string& name, int w, int h, const QColor& a, const QColor& b, bool vertical,
             int border, const QColor& edge = QColor()) {
    QImage img = Canvas(w, h);
    QPainter p(&img);
    // The gradient runs top to bottom when `vertical` is set, and left to right otherwise.
    QLinearGradient g(0, 0, vertical ? 0 : w, vertical ? h : 0);
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    p.fillRect(QRect(0, 0, w, h), g);
    // A default-constructed QColor is invalid, which means no frame line.
    if (edge.isValid()) {
        p.setPen(edge);
        FrameLine(p, QRect(0, 0, w, h));
    }
    p.end();
    if (Save(img, SysFile(name))) Index(name, 1, border, border, border, border);
}

// A strip of square pictures drawn by `draw(painter, index, cellRect)`. A magenta-keyed
// strip (its users take magenta as transparent) is drawn without antialiasing, so no
// half-magenta pixel is left at the edges.
template <class F>
void DrawStrip(const std::string& file, int size, int count, bool magentaKey, F draw) {
    QImage img = Canvas(size * count, size);
    // Magenta is the key colour that the strip's users treat as transparent; other strips get the
    // light background.
    img.fill(magentaKey ? QColor(255, 0, 255) : kLight);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, !magentaKey);
    for (int i = 0; i < count; ++i) draw(p, i, QRectF(i * size, 0, size, size));
    p.end();
    // Strips get no skin.txt entry, and a failed save is still recorded through Written.
    Save(img, SysFile(file));
}

template <class F>
void Strip(const std::string& file, int size, int count, F draw) {
    DrawStrip(file, size, count, false, draw);
}

template <class F>
void MagentaKeyedStrip(const std::string& file, int size, int count, F draw) {
    DrawStrip(file, size, count, true, draw);
}

void Disc(QPainter& p, const QRectF& r, const QColor& c) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // A 2-pixel inset leaves each 16-pixel cell a 12-pixel disc.
    p.drawEllipse(r.adjusted(2, 2, -2, -2));
}

void StatusIcons() {
    // By task status code: 0 running, 1 stopped, 2 finished, 3 waiting, 4 paused, 5 failed.
    Strip("DM_List", 16, 6, [](QPainter& p, int i, const QRectF& r) {
        // The colours follow the status codes listed above: green, grey, accent, deep, amber and
        // red.
        const QColor colors[6] = {QColor(0x2E, 0xA0, 0x4A), QColor(0x80, 0x80, 0x80), kAccent, kDeep,
                                  QColor(0xE8, 0xA3, 0x17), QColor(0xD0, 0x30, 0x30)};
        Disc(p, r, colors[i]);
        p.setPen(QPen(Qt::white, 1.5));
        const QPointF c = r.center();
        // Comma operators keep all three strokes under one condition, drawing a downward arrow.
        if (i == 0)
            p.drawLine(c + QPointF(0, -4), c + QPointF(0, 4)),
                p.drawLine(c + QPointF(-3, 1), c + QPointF(0, 4)),
                p.drawLine(c + QPointF(3, 1), c + QPointF(0, 4));
        if (i == 1) p.fillRect(QRectF(c.x() - 2.5, c.y() - 2.5, 5, 5), Qt::white);
        if (i == 2)
            p.drawLine(c + QPointF(-3, 0), c + QPointF(-1, 3)),
                p.drawLine(c + QPointF(-1, 3), c + QPointF(3, -3));
        if (i == 3) p.drawEllipse(c, 3, 3);
        if (i == 4)
            p.drawLine(c + QPointF(-2, -3), c + QPointF(-2, 3)),
                p.drawLine(c + QPointF(2, -3), c + QPointF(2, 3));
        // A short bar and a point form an exclamation mark for a failed task.
        if (i == 5) p.drawLine(c + QPointF(0, -4), c + QPointF(0, 1)), p.drawPoint(c + QPointF(0, 3.5));
    });
    // The download tree's nodes: the site, downloading, the shelf, a category, the recycle bin.
    Strip("DM_Tree", 20, 5, [](QPainter& p, int i, const QRectF& r) {
        const QColor colors[5] = {kAccent, QColor(0x2E, 0xA0, 0x4A), kDeep, QColor(0xE8, 0xA3, 0x17),
                                  QColor(0x80, 0x80, 0x80)};
        p.setPen(QPen(colors[i], 1.5));
        // The recycle bin (4) is outlined only; the other nodes are filled with a lighter shade of
        // their stroke colour.
        p.setBrush(i == 4 ? Qt::NoBrush : QBrush(colors[i].lighter(170)));
        if (i == 4) {
            p.drawRect(r.adjusted(5, 6, -5, -2));
            p.drawLine(QPointF(r.left() + 3, r.top() + 5), QPointF(r.right() - 3, r.top() + 5));
        } else if (i == 0) {
            p.drawEllipse(r.adjusted(3, 3, -3, -3));
            p.drawLine(QPointF(r.left() + 3, r.center().y()), QPointF(r.right() - 3, r.center().y()));
        } else if (i == 1) {
            p.drawRoundedRect(r.adjusted(3, 3, -3, -3), 2, 2);
            const QPointF c = r.center();
            p.drawLine(c + QPointF(0, -4), c + QPointF(0, 4));
            p.drawLine(c + QPointF(-3, 1), c + QPointF(0, 4));
            p.drawLine(c + QPointF(3, 1), c + QPointF(0, 4));
        } else {
            p.drawRoundedRect(r.adjusted(3, 3, -3, -3), 2, 2);
            p.drawLine(QPointF(r.center().x(), r.top() + 4), QPointF(r.center().x(), r.bottom() - 4));
        }
    });
    MagentaKeyedStrip("DM_bookmark", 16, 2, [](QPainter& p, int i, const QRectF& r) {
        QPainterPath path;
        path.moveTo(r.left() + 4, r.top() + 2);
        path.lineTo(r.right() - 4, r.top() + 2);
        path.lineTo(r.right() - 4, r.bottom() - 2);
        path.lineTo(r.center().x(), r.bottom() - 6);
        path.lineTo(r.left() + 4, r.bottom() - 2);
        path.closeSubpath();
        // Two ribbons with a notch cut up from the bottom: red for index 0 and accent for index 1.
        p.fillPath(path, i == 0 ? QColor(0xD0, 0x30, 0x30) : kAccent);
    });
    // Scroll bar cells: up, down, left, right, track, thumb.
    Strip("scrollbar", 16, 6, [](QPainter& p, int i, const QRectF& r) {
        // Cell 4 is a plain track. Cell 5, the thumb, is darker, and cells 0 to 3 each get an
        // arrow triangle.
        if (i == 4) {
            p.fillRect(r, kLight);
            return;
        }
        RoundedFill(p, r.adjusted(1, 1, -1, -1), i == 5 ? kMid : Qt::white, i == 5 ? kAccent : kLight, kFrame,
                    3);
        if (i < 4) {
            const QPointF c = r.center();
            QPolygonF tri;
            if (i == 0) tri << c + QPointF(-4, 2) << c + QPointF(4, 2) << c + QPointF(0, -3);
            if (i == 1) tri << c + QPointF(-4, -2) << c + QPointF(4, -2) << c + QPointF(0, 3);
            if (i == 2) tri << c + QPointF(2, -4) << c + QPointF(2, 4) << c + QPointF(-3, 0);
            if (i == 3) tri << c + QPointF(-2, -4) << c + QPointF(-2, 4) << c + QPointF(3, 0);
            p.setPen(Qt::NoPen);
            p.setBrush(kDeep);
            p.drawPolygon(tri);
        }
    });
    // A single 38 x 22 highlight. The painter lives in its own scope, so it has finished with the
    // image before the save.
    QImage item = Canvas(38, 22);
    {
        QPainter p(&item);
        RoundedFill(p, QRectF(0, 0, 38, 22), QColor(0xE6, 0xF7, 0xFD), kMid, kAccent, 3);
    }
    Save(item, SysFile("menu_item2"));
}

void Icon(const QString& path, int size, bool tray) {
    // ARGB with a transparent fill, so the icon's rounded corners show whatever lies behind them.
    QImage img = Canvas(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The tray version ends its gradient in kDeep instead of kAccent.
    RoundedFill(p, QRectF(1, 1, size - 2, size - 2), QColor(0x64, 0xD0, 0xF6), tray ? kDeep : kAccent, kDeep,
                size / 6.0);
    p.setPen(Qt::white);
    // The glyph is five eighths of the icon size, so 64 gives 40 and 16 gives 10.
    p.setFont(Font(size * 5 / 8, true));
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("悦"));
    p.end();
    // The format follows the path's .png suffix, so alpha is kept, unlike the BMPs, which Save
    // converts.
    Written(img.save(path), path);
}

void Picture147(const QString& path) {
    QImage img = Canvas(1000, 600);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 600);
    g.setColorAt(0, QColor(0xE6, 0xF7, 0xFD));
    g.setColorAt(1, kMid);
    p.fillRect(QRect(0, 0, 1000, 600), g);
    // A shelf of books.
    const QColor spines[] = {kAccent, kDeep, QColor(0x64, 0xD0, 0xF6), QColor(0x38, 0xAF, 0xE2),
                             QColor(0x2E, 0xA0, 0x4A)};
    for (int i = 0; i < 14; ++i) {
        // Heights vary from 150 to 219 by (i*37) mod 70; for example, i = 2 gives 150+4 = 154.
        const int h = 150 + (i * 37) % 70;
        // Fourteen 26-pixel spines, one every 30 pixels from x 290, reach x 706 and stand on the
        // shelf board at y 460.
        p.fillRect(QRect(290 + i * 30, 460 - h, 26, h), spines[i % 5]);
    }
    p.fillRect(QRect(270, 460, 460, 12), kDeep);
    p.setPen(kDeep);
    p.setFont(Font(56, true));
    p.drawText(QRect(0, 70, 1000, 90), Qt::AlignCenter, QStringLiteral("悦卷网"));
    p.setFont(Font(24));
    p.drawText(QRect(0, 160, 1000, 50), Qt::AlignCenter, QStringLiteral("海量好书，下载即读"));
    p.setFont(Font(18));
    p.drawText(QRect(0, 500, 1000, 40), Qt::AlignCenter, QStringLiteral("暂时无法连接到服务器，请稍后再试"));
    p.end();
    // Saved as JPEG at quality 90.
    Written(img.save(path, "JPG", 90), path);
}

// Every picture of the skin and res/ at the current scale.
void PaintPictures(const QString& out) {
    // The window buttons keep 2-pixel borders, since they are only 17 pixels square.
    Button("Sys_Close", 17, 17, "x", 2);
    Button("Sys_Max", 17, 17, "max", 2);
    Button("Sys_Min", 17, 17, "min", 2);
    struct Caption {
        const char* name;
        int w, h;
        const char* text;
    } const buttons[] = {
        {"Main_login", 57, 24, "登录"},
        {"Main_register", 57, 24, "注册"},
        {"home", 81, 32, "首页"},
        {"download", 81, 32, "下载管理"},
        {"readWindow", 81, 32, "阅读窗口"},
        {"shareRes", 81, 32, "共享资源"},
        {"sysSetting", 81, 32, "系统设置"},
        {"readHome", 75, 21, "速读首页"},
        {"readReg", 75, 21, "免费注册"},
        {"readTrain", 75, 21, "速读训练"},
        {"readProgress", 75, 21, "阅读进度"},
        {"readComp", 75, 21, "阅读比赛"},
        {"confirm", 75, 21, "确定"},
        {"cancel", 75, 21, "取消"},
        {"Confirm", 75, 21, "确定"},
        {"Cancel", 75, 21, "取消"},
        {"close", 75, 21, "关闭"},
        {"browse", 75, 21, "浏览"},
        {"publish", 75, 21, "发布资源"},
        {"share", 75, 21, "上传共享"},
        {"search", 75, 21, "搜索"},
        {"single", 57, 21, "单页"},
        {"doublePage", 57, 20, "双页"},
        {"continuous", 57, 20, "连续"},
        {"zoom", 57, 20, "缩放"},
        {"color", 68, 21, "颜色"},
        {"prevPage", 69, 21, "上一页"},
        {"nextPage", 65, 21, "下一页"},
        {"contents", 57, 21, "目录"},
        {"fullScreen", 57, 21, "全屏"},
        {"select", 75, 21, "随机"},
        {"start", 75, 21, "开始"},
        {"pause", 75, 21, "暂停"},
        {"del", 75, 21, "删除"},
        {"detail", 75, 21, "详情"},
        {"info", 75, 21, "用户信息"},
        {"comment", 75, 21, "评论"},
        {"openFile", 75, 21, "打开目录"},
        {"option", 75, 21, "高级设置"},
        {"baseSetting", 75, 21, "基本设置"},
        {"Update", 75, 21, "检查更新"},
        {"popup_Reg", 60, 22, "注册"},
        {"popup_Login", 60, 22, "登录"},
        {"popup_Help", 60, 22, "帮助"},
        {"treeButton", 75, 21, "分类"},
    };
    // Each caption button uses the default border of 4 and has its text drawn into the image.
    for (const Caption& b : buttons) Button(b.name, b.w, b.h, QString::fromUtf8(b.text));
    // The tab buttons stretch across the window: the button draws its caption itself.
    Button("FrameTopA", 160, 17, QString(), 6, true);
    Button("FrameTopB", 160, 17, QString(), 6, true);
    // The share panel's help button draws its caption in the accent colour.
    Button("SR_TopRight", 60, 21, QString(), 4, true);
    Tab("DM_Bottom", 75, 22);

    Background("Frame", 46, QStringLiteral("悦卷阅读器"), 30);
    AboutPicture();
    Background("Login", 28, QStringLiteral("用户登录"));
    Background("DownSave", 28, QStringLiteral("下载图书"));
    // No band and no title, so these backgrounds keep only 8-pixel edges when stretched.
    for (const char* name : {"BookShare", "ReadMngr", "ReadWindow", "ShareRes", "Shareres", "shareResSeed"})
        Background(name, 0, QString());

    Stretch("SR_Status", 40, 24, kLight, kMid, true, 4, kFrame);
    Stretch("SR_Title", 40, 26, QColor(0x64, 0xD0, 0xF6), kAccent, true, 4);
    Stretch("SR_Title2", 40, 26, kLight, kMid, true, 4);
    Stretch("DM_Splitter", 5, 40, kMid, kFrame, false, 0);
    Stretch("DM_Splitter_R", 5, 40, kFrame, kMid, false, 0);
    Stretch("DM_SplitterY", 40, 5, kMid, kFrame, true, 0);
    Stretch("DM_ListHeaderBack", 40, 19, Qt::white, kMid, true, 2);
    Stretch("DM_ListHeaderItem", 40, 19, Qt::white, kLight, true, 2, kFrame);
    Stretch("DM_ListProcessBack", 40, 15, Qt::white, QColor(0xEE, 0xEE, 0xEE), true, 2, kFrame);
    Stretch("DM_ListProcessItem", 40, 11, QColor(0x64, 0xD0, 0xF6), kAccent, true, 2);
    Stretch("DS_ProgressBack", 8, 12, Qt::white, QColor(0xEE, 0xEE, 0xEE), true, 1, kFrame);
    Stretch("DS_ProgressItem", 8, 12, QColor(0x64, 0xD0, 0xF6), kAccent, true, 1);

    StatusIcons();
    Icon(PictureFile(out + "/res/", "128", "png"), 64, false);
    Icon(PictureFile(out + "/res/", "139", "png"), 32, true);
    Picture147(PictureFile(out + "/res/", "147", "jpg"));
}

}  // namespace

int main(int argc, char** argv) {
    // Text drawn with QFont needs a QGuiApplication, so it is created before anything is painted.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: skin-painter <program folder>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    g_sys = out + "/Skins/Default/Sys/";
    // mkpath also creates missing parents. A folder that cannot be made shows up later as failed
    // saves.
    QDir().mkpath(g_sys);
    QDir().mkpath(out + "/res");
    const std::string indexPath = (g_sys + "skin.txt").toStdString();
    // skin.txt is written under a .tmp name and is renamed only after every picture has been
    // saved.
    g_index.open(indexPath + ".tmp");
    g_index << "# name frames left top right bottom\n";

    // Both passes run the same drawing code and only g_scale changes, so each @2x twin matches its
    // 1x picture.
    for (int scale : {1, 2}) {
        g_scale = scale;
        PaintPictures(out);
    }
    // The application icon in the desktop's icon theme, at the sizes menus and docks ask for.
    g_scale = 1;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString folder = out + QStringLiteral("/icons/hicolor/%1x%1/apps").arg(size);
        QDir().mkpath(folder);
        Icon(folder + "/quorvia.png", size, false);
    }

    g_index.close();
    // The index is the build's stamp: written last, so a broken run repaints next time.
    if (g_writeFailed || !g_index) return 1;
    // QFile::rename does not replace an existing file, so when it fails, the old skin.txt is
    // removed and the rename is tried again. If either step fails, the run returns 1.
    return QFile::rename(QString::fromStdString(indexPath + ".tmp"), QString::fromStdString(indexPath)) ||
                   (QFile::remove(QString::fromStdString(indexPath)) &&
                    QFile::rename(QString::fromStdString(indexPath + ".tmp"),
                                  QString::fromStdString(indexPath)))
               ? 0
               : 1;
}
