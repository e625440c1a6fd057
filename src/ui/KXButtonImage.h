#pragma once

#include <QAbstractButton>

#include "ui/KXSkins.h"

// A button drawn from one skin image holding five frames side by side: normal, hover,
// pressed, disabled, selected. Without an image it paints a plain framed button with
// its text, so a missing picture never leaves a hole.
class CKXButtonImage : public QAbstractButton, public ISkinItem {
    Q_OBJECT
public:
    enum Frame { kNormal = 0, kHover = 1, kPressed = 2, kDisabled = 3, kSelected = 4 };

    explicit CKXButtonImage(QWidget* parent = nullptr);

    // (selected, hover, focus frame, pressed look): (1,1,0,1) shows a tab button
    // selected, (0,1,0,1) normal.
    void SetDefButtons(int selected, int hover, int focus, int pressed);
    bool IsSelected() const { return m_selected; }
    // The frame the next paint uses (tests and owners read it).
    Frame CurrentFrame() const;
    bool HasImage() const { return !m_image.IsNull(); }
    // Caption colour for skins without a caption of their own (tab buttons set it with
    // their font); an invalid colour restores the frame's own colours.
    void SetTextColor(const QColor& c);
    QColor TextColor() const { return m_textColor; }

    void ApplySkin(const CKXSkins& skins) override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    SkinImage m_image;
    bool m_selected = false;
    bool m_hoverLook = true;
    bool m_pressedLook = true;
    bool m_hovered = false;
    QColor m_textColor;
};
