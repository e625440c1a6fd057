#pragma once

#include <map>
#include <string>
#include <vector>

#include <QIcon>
#include <QMargins>
#include <QPixmap>

class CKXSkins;
class QPainter;

// A picture of the skin. Its base pixmap is the picture as drawn for a screen at 100 %:
// its size is the picture's size in logical pixels. Painted at a device pixel ratio
// above 1 it is drawn from its twin "name@2x.ext" beside the file (twice the pixels,
// device pixel ratio 2), read the first time a paint asks for it; without a twin the
// base is scaled.
class SkinPixmap {
public:
    SkinPixmap() = default;
    // `file` is the full path the base came from (empty: no twin); with `magentaKey`
    // magenta is transparent in both. Not explicit: a plain picture converts.
    SkinPixmap(QPixmap base, std::string file = {}, bool magentaKey = false);

    bool isNull() const { return m_base.isNull(); }
    int width() const { return m_base.width(); }
    int height() const { return m_base.height(); }
    QSize size() const { return m_base.size(); }
    QRect rect() const { return m_base.rect(); }
    const QPixmap& Base() const { return m_base; }
    const std::string& File() const { return m_file; }

    // The pixmap to draw at `ratio`: the twin above 1 when there is one, else the base.
    QPixmap For(qreal ratio) const;
    // Cell `index` of a strip of `size` × `size` cells at `ratio` (null when outside).
    QPixmap Cell(int index, int size, qreal ratio) const;
    // The same cell as an icon holding both sizes, for item views.
    QIcon CellIcon(int index, int size) const;

private:
    QPixmap m_base;
    std::string m_file;
    bool m_magentaKey = false;
};

// The device pixel ratio of what `p` paints on (a screen's backing store, or the
// pixmap a widget is rendered into).
qreal PaintRatio(const QPainter& p);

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
    SkinPixmap pixmap;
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
    // An image file of the Sys folder by file name (e.g. "scrollbar.bmp"), with its
    // twin for high-density screens.
    SkinPixmap SysFile(const std::string& fileName, bool magentaKey = false) const;
    // A picture file by path, read once and kept until the skin changes; null when missing.
    QPixmap ReadPicture(const std::string& path, bool magentaKey = false) const;

private:
    void ReadMetrics();

    std::string m_folder;
    std::string m_name;
    std::vector<ISkinItem*> m_items;
    std::map<std::string, SkinImage> m_metrics;  // frames and borders by image name
    // Pictures read, by path and magenta key.
    mutable std::map<std::pair<std::string, bool>, QPixmap> m_cache;
};

CKXSkins& TheSkins();

// Loads the program's one skin: the asset folder's "Skins/" and the name "Default".
void LoadDefaultSkin();
