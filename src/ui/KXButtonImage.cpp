/*
 * Paints a skinned button from one frame of a horizontal image strip, choosing the frame from its
 * enabled, selected, pressed and hovered state. ApplySkin loads the strip and sets the size hint
 * from one frame's width. Without an image, paintEvent draws a flat framed button in palette
 * colours instead. SetDefButtons, SetTextColor and the enter and leave handlers only change state
 * and ask for a repaint.
 */
#include "ui/KXButtonImage.h"

#include <QPainter>

#include "ui/KXStretchImage.h"
#include "ui/Palette.h"

CKXButtonImage::CKXButtonImage(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void CKXButtonImage::SetDefButtons(int selected, int hover, int /*focus*/, int pressed) {
    // Any non-zero value counts as on: (1,1,0,1) gives selected, hover look on, pressed look on.
    m_selected = selected != 0;
    m_hoverLook = hover != 0;
    m_pressedLook = pressed != 0;
    update();
}

CKXButtonImage::Frame CKXButtonImage::CurrentFrame() const {
    // Order decides ties. Disabled beats selected, selected beats pressed, and pressed beats
    // hover, so a selected tab never shows its hover frame.
    if (!isEnabled()) return kDisabled;
    if (m_selected) return kSelected;
    if (isDown() && m_pressedLook) return kPressed;
    if (m_hovered && m_hoverLook) return kHover;
    return kNormal;
}

void CKXButtonImage::ApplySkin(const CKXSkins& skins) {
    m_image = skins.Image(SkinName());
    // A strip with 0 frames is raised to 1 here, so the width divisions in sizeHint and paintEvent
    // never divide by zero.
    if (!m_image.IsNull() && m_image.frames < 5) {
        // Older skins carry four frames; a selected button then looks pressed.
        m_image.frames = std::max(1, m_image.frames);
    }
    updateGeometry();
    update();
}

QSize CKXButtonImage::sizeHint() const {
    // Without a skin image the fallback button asks for 75 by 21 pixels.
    if (m_image.IsNull()) return QSize(75, 21);
    // One frame's width: a 375-pixel strip with 5 frames gives a 75-pixel hint.
    return QSize(m_image.pixmap.width() / m_image.frames, m_image.pixmap.height());
}

void CKXButtonImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    Frame f = CurrentFrame();
    if (!m_image.IsNull()) {
        int index = static_cast<int>(f);
        // A frame missing from a short strip falls back. With four frames, selected (4) uses
        // pressed (2). With two frames, disabled (3) and selected both use frame 0.
        if (index >= m_image.frames) index = (f == kSelected && m_image.frames > kPressed) ? kPressed : 0;
        const int fw = m_image.pixmap.width() / m_image.frames;
        DrawNinePatch(p, rect(), m_image.pixmap, QRect(index * fw, 0, fw, m_image.pixmap.height()),
                      m_image.borders);
        if (m_image.drawText) {
            if (m_textColor.isValid()) {
                // An explicit colour is kept for every state except disabled, which always turns
                // grey.
                p.setPen(f == kDisabled ? QColor(Qt::gray) : m_textColor);
            } else {
                p.setPen(f == kSelected || f == kPressed
                             ? QColor(Qt::white)
                             : (f == kDisabled ? QColor(Qt::gray) : kx::kCheckText));
                // Only the default colouring makes the selected caption bold. A custom text colour
                // keeps the painter's font as it is.
                QFont font = p.font();
                font.setBold(f == kSelected);
                p.setFont(font);
            }
            p.drawText(rect(), Qt::AlignCenter, text());
        }
        return;
    }
    // Fallback: a framed button in the program's palette with its own text.
    QColor back = kx::kLightBack, fore = kx::kAccent;
    if (f == kSelected || f == kPressed) {
        back = kx::kAccent;
        fore = Qt::white;
    } else if (f == kHover) {
        back = kx::kHoverBack;
    } else if (f == kDisabled) {
        fore = Qt::gray;
    }
    p.fillRect(rect(), back);
    p.setPen(kx::kFrame);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(m_textColor.isValid() && f != kDisabled ? m_textColor : fore);
    p.drawText(rect(), Qt::AlignCenter, text());
}

void CKXButtonImage::SetTextColor(const QColor& c) {
    m_textColor = c;
    update();
}

void CKXButtonImage::enterEvent(QEnterEvent* e) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(e);
}

void CKXButtonImage::leaveEvent(QEvent* e) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(e);
}
