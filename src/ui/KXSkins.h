#pragma once

#include <map>
#include <string>
#include <vector>

#include <QMargins>
#include <QPixmap>

class CKXSkins;

// Anything drawn from a named skin image. Items register with the skin manager and are
// filled by the next LoadSkin; they unregister themselves when destroyed.
class ISkinItem {
public:
    virtual ~ISkinItem();
    virtual void ApplySkin(const CKXSkins& skins) = 0;
    const std::string& SkinName() const { return m_skinName; }

protected:
    friend class CKXSkins;
    std::string m_skinName;
};

// One image of the skin: the picture, how many equal frames it holds side by side
// (buttons: normal, hover, pressed, disabled, selected) and its stretch borders.
struct SkinImage {
    QPixmap pixmap;
    int frames = 1;
    QMargins borders;
    bool drawText = false;  // the picture has no caption: the control draws its own text
    bool IsNull() const { return pixmap.isNull(); }
};

// The process-wide skin manager. Images live in <skins folder><skin name>/Sys/ as
// "<name>.bmp"; "skin.txt" there gives each image's frame count and borders
// (lines: name frames left top right bottom [text]).
class CKXSkins {
public:
    void AddBtnImage(ISkinItem* button, const std::string& name);
    void AddRgnImage(ISkinItem* window, const std::string& name);
    // The stretch image's name is set before it is added.
    void AddStretchImage(ISkinItem* image);
    void Remove(ISkinItem* item);

    // Remembers the folder and the skin name and fills every registered item.
    // False when the skin folder does not exist (items then paint their fallbacks).
    bool LoadSkin(const std::string& skinsFolder, const std::string& skinName);

    const std::string& GetSkinsFolder() const { return m_folder; }
    const std::string& GetSkinName() const { return m_name; }
    // <skins folder><skin name>/Sys/ — where the program's own named files lie.
    std::string GetSysFolder() const;

    // The named image of the loaded skin; a null image when missing.
    SkinImage Image(const std::string& name) const;
    // An image file of the Sys folder by file name (e.g. "scrollbar.bmp").
    QPixmap SysFile(const std::string& fileName) const;

private:
    void ReadMetrics();

    std::string m_folder;
    std::string m_name;
    std::vector<ISkinItem*> m_items;
    std::map<std::string, SkinImage> m_metrics;  // frames and borders by image name
    mutable std::map<std::string, QPixmap> m_cache;
};

CKXSkins& TheSkins();

// Loads the program's one skin: the asset folder's "Skins/" and the name "Default".
void LoadDefaultSkin();
