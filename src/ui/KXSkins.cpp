/*
 * Reads skin pictures and metrics from the skin's Sys folder, keeps every picture read in a cache
 * by path and magenta key, and refills each registered skin item on LoadSkin. A SkinPixmap keeps
 * the path of its base, so For and Cell can fetch the "@2x" twin through the same cache on first
 * use at a high ratio. Image joins a skin.txt line with "<name>.bmp".
 */
#include "ui/KXSkins.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <QBitmap>
#include <QFileInfo>
#include <QPaintEngine>
#include <QPainter>

#include "util/AppPath.h"
#include "util/FileSystem.h"

// Unregistering here keeps LoadSkin from calling ApplySkin on a destroyed item.
ISkinItem::~ISkinItem() { TheSkins().Remove(this); }

namespace {
// "folder/name@2x.ext" for "folder/name.ext".
std::string TwinPath(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + "@2x";
    return path.substr(0, dot) + "@2x" + path.substr(dot);
}
}  // namespace

SkinPixmap::SkinPixmap(QPixmap base, std::string file, bool magentaKey)
    : m_base(std::move(base)), m_file(std::move(file)), m_magentaKey(magentaKey) {}

QPixmap SkinPixmap::For(qreal ratio) const {
    // At ratio 1 or below, without a file, or with a null base, nothing is read.
    if (ratio <= 1.0 || m_file.empty() || m_base.isNull()) return m_base;
    QPixmap twin = TheSkins().ReadPicture(TwinPath(m_file), m_magentaKey);
    // A twin that is not twice the base belongs to another picture: the base is safer.
    if (twin.size() != m_base.size() * 2) return m_base;
    // Ratio 2 makes the twin paint at the base's logical size.
    twin.setDevicePixelRatio(2.0);
    return twin;
}

QPixmap SkinPixmap::Cell(int index, int size, qreal ratio) const {
    // The bound is checked on the base: a 64-wide strip of 16 allows index 3 ((3+1)*16 = 64) and
    // rejects index 4 (80 > 64).
    if (m_base.isNull() || size <= 0 || index < 0 || (index + 1) * size > m_base.width()) return {};
    const QPixmap from = For(ratio);
    const qreal r = from.devicePixelRatio();
    QPixmap cell =
        from.copy(QRectF(index * size * r, 0, size * r, std::min(size, m_base.height()) * r).toRect());
    cell.setDevicePixelRatio(r);
    return cell;
}

QIcon SkinPixmap::CellIcon(int index, int size) const {
    QIcon icon;
    const QPixmap base = Cell(index, size, 1.0);
    if (base.isNull()) return icon;
    icon.addPixmap(base);
    const QPixmap twin = Cell(index, size, 2.0);
    // Without a twin, Cell at 2.0 returns the base at ratio 1, which is not added a second time.
    if (twin.devicePixelRatio() > 1.0) icon.addPixmap(twin);
    return icon;
}

qreal PaintRatio(const QPainter& p) {
    // A widget rendered into a pixmap paints through the widget, but onto the pixmap:
    // the engine's device is what the pixels land on.
    const QPaintEngine* engine = p.paintEngine();
    // Falls back to the painter's own device when the engine has none.
    const QPaintDevice* device = engine && engine->paintDevice() ? engine->paintDevice() : p.device();
    return device ? device->devicePixelRatio() : 1.0;
}

CKXSkins& TheSkins() {
    static CKXSkins skins;
    return skins;
}

void LoadDefaultSkin() { TheSkins().LoadSkin(GetAssetPath() + "Skins/", "Default"); }

void CKXSkins::AddBtnImage(ISkinItem* button, const std::string& name) {
    button->m_skinName = name;
    AddStretchImage(button);
}

void CKXSkins::AddRgnImage(ISkinItem* window, const std::string& name) { AddBtnImage(window, name); }

void CKXSkins::AddStretchImage(ISkinItem* image) {
    if (std::find(m_items.begin(), m_items.end(), image) == m_items.end()) m_items.push_back(image);
}

void CKXSkins::Remove(ISkinItem* item) {
    m_items.erase(std::remove(m_items.begin(), m_items.end(), item), m_items.end());
}

std::string CKXSkins::GetSysFolder() const { return WithTrailingSeparator(m_folder) + m_name + "/Sys/"; }

bool CKXSkins::LoadSkin(const std::string& skinsFolder, const std::string& skinName) {
    // Only a change of folder or name clears the cache and rereads skin.txt; loading the same skin
    // again just refills the items.
    if (skinsFolder != m_folder || skinName != m_name) {
        m_folder = skinsFolder;
        m_name = skinName;
        m_cache.clear();
        ReadMetrics();
    }
    // An item may unregister another while it is filled: work on a copy.
    const auto items = m_items;
    for (ISkinItem* item : items) {
        // Skips any item that was removed from the list during an earlier ApplySkin in this loop.
        if (std::find(m_items.begin(), m_items.end(), item) != m_items.end()) item->ApplySkin(*this);
    }
    // Items are filled either way; the result reports only whether the Sys folder is a directory.
    return QFileInfo(QString::fromStdString(GetSysFolder())).isDir();
}

void CKXSkins::ReadMetrics() {
    m_metrics.clear();
    std::ifstream in(GetSysFolder() + "skin.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string name;
        SkinImage m;
        int l = 0, t = 0, r = 0, b = 0;
        // A missing file gives no lines and empty metrics; lines with fewer than six fields, or
        // whose name starts with '#', are skipped.
        if (!(ls >> name >> m.frames >> l >> t >> r >> b) || name.empty() || name[0] == '#') continue;
        // A frame count below 1 becomes 1, and negative borders become 0.
        m.frames = std::max(1, m.frames);
        m.borders = QMargins(std::max(0, l), std::max(0, t), std::max(0, r), std::max(0, b));
        int text = 0;
        // The optional seventh field; if it is absent or 0, the control does not draw text.
        m.drawText = (ls >> text) && text != 0;
        // When a name appears twice, the later line wins.
        m_metrics[name] = m;
    }
}

QPixmap CKXSkins::ReadPicture(const std::string& path, bool magentaKey) const {
    const auto key = std::make_pair(path, magentaKey);
    auto it = m_cache.find(key);
    // Null pixmaps are cached too, so a missing file is not tried again until a skin change clears
    // the cache.
    if (it != m_cache.end()) return it->second;
    QPixmap pm(QString::fromStdString(path));
    // Read as a plain picture: a file name's "@2x" must not change the size it reports.
    pm.setDevicePixelRatio(1.0);
    // Pure magenta, 255,0,255, becomes transparent through a mask.
    if (magentaKey && !pm.isNull()) pm.setMask(pm.createMaskFromColor(QColor(255, 0, 255)));
    m_cache[key] = pm;
    return pm;
}

SkinPixmap CKXSkins::SysFile(const std::string& fileName, bool magentaKey) const {
    // Before any LoadSkin, every file is null.
    if (m_name.empty()) return {};
    const std::string path = GetSysFolder() + fileName;
    QPixmap pm = ReadPicture(path, magentaKey);
    if (pm.isNull()) return {};
    return SkinPixmap(pm, path, magentaKey);
}

SkinImage CKXSkins::Image(const std::string& name) const {
    SkinImage img;
    auto it = m_metrics.find(name);
    // The metrics lookup comes first, but an empty name or one holding ".." also returns a null
    // image.
    if (it != m_metrics.end()) img = it->second;
    // Names never carry a path: a skin name with a separator finds nothing.
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos)
        return {};
    // A name without a skin.txt line keeps 1 frame, zero borders and no text; the picture is read
    // without the magenta key.
    img.pixmap = SysFile(name + ".bmp");
    if (img.pixmap.isNull()) return {};
    return img;
}
