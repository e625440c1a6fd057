// The view's opening picture: where a book was left, shown while it is read again.
#include <QPainter>

#include "reader/PdfCtrl.h"

void CPdfCtrl::SetOpeningPicture(QImage picture) {
    m_openingPicture = std::move(picture);
    m_openingPictureShown = false;
    update();
}

void CPdfCtrl::DropOpeningPicture() {
    if (m_openingPicture.isNull()) return;
    m_openingPicture = QImage();
    update();
}

QImage CPdfCtrl::SpreadPicture() {
    if (!m_doc || !m_openingPicture.isNull() || !AllVisibleRendered()) return QImage();
    const qreal ratio = devicePixelRatioF();
    QImage picture((QSizeF(size()) * ratio).toSize(), QImage::Format_RGB32);
    picture.setDevicePixelRatio(ratio);
    render(&picture);
    return picture;
}

void CPdfCtrl::PaintOpeningPicture(QPainter& p) {
    // Fitted to the view, which may have another size now: taken at this size, one
    // picture pixel is one device pixel.
    const QSize fitted = m_openingPicture.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(target, m_openingPicture);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (!m_openingPictureShown) {
        m_openingPictureShown = true;
        emit OpeningPictureShown();
    }
}
