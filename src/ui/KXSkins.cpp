#include "ui/KXSkins.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <QFileInfo>

#include "util/AppPath.h"
#include "util/FileSystem.h"

ISkinItem::~ISkinItem() { TheSkins().Remove(this); }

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
    if (skinsFolder != m_folder || skinName != m_name) {
        m_folder = skinsFolder;
        m_name = skinName;
        m_cache.clear();
        ReadMetrics();
    }
    // An item may unregister another while it is filled: work on a copy.
    const auto items = m_items;
    for (ISkinItem* item : items) {
        if (std::find(m_items.begin(), m_items.end(), item) != m_items.end()) item->ApplySkin(*this);
    }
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
        if (!(ls >> name >> m.frames >> l >> t >> r >> b) || name.empty() || name[0] == '#') continue;
        m.frames = std::max(1, m.frames);
        m.borders = QMargins(std::max(0, l), std::max(0, t), std::max(0, r), std::max(0, b));
        int text = 0;
        m.drawText = (ls >> text) && text != 0;
        m_metrics[name] = m;
    }
}

QPixmap CKXSkins::SysFile(const std::string& fileName) const {
    if (m_name.empty()) return {};
    auto it = m_cache.find(fileName);
    if (it != m_cache.end()) return it->second;
    QPixmap pm(QString::fromStdString(GetSysFolder() + fileName));
    m_cache[fileName] = pm;
    return pm;
}

SkinImage CKXSkins::Image(const std::string& name) const {
    SkinImage img;
    auto it = m_metrics.find(name);
    if (it != m_metrics.end()) img = it->second;
    // Names never carry a path: a skin name with a separator finds nothing.
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos)
        return {};
    img.pixmap = SysFile(name + ".bmp");
    if (img.pixmap.isNull()) return {};
    return img;
}
