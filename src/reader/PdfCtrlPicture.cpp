// The view's opening picture: where a book was left, shown while it is read again.
#include <QPainter>

#include "reader/PdfCtrl.h"
#include "reader/PdfCtrlConstants.h"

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

void CPdfCtrl::DrawPageFrame(QPainter& p, const QRect& pageRect) {
    p.setPen(QColor(0, 0, 0, 90));
    p.setBrush(Qt::NoBrush);
    p.drawRect(pageRect.adjusted(0, 0, -1, -1));
}

CPdfCtrl::FirstSpread CPdfCtrl::FirstSpreadOf(QSize view, qreal ratio, QSizeF firstPage, int pageCount) {
    // As OnLoadDone and Relayout lay out a book just read: every page sized by the first.
    if (firstPage.width() <= 0 || firstPage.height() <= 0) firstPage = reader::kA4Points;
    const bool single = false;
    const double scale = ScaleFor(firstPage, view, single, kFitPage, 96);
    reader::CPageLayout layout;
    layout.Build(LayoutFor(single, scale), std::vector<QSizeF>(std::max(1, pageCount), firstPage));
    const QPoint origin = OriginOf(layout, view, /*continuous=*/false, 0, QPoint());
    return {layout.PageRect(0).translated(origin), RenderSizeOf(layout.PagePixelSize(0), ratio)};
}

QImage CPdfCtrl::FirstSpreadPicture(QSize view, qreal ratio, const FirstSpread& spread, const QImage& page) {
    // What paintEvent paints with the default colours, taken as SpreadPicture takes it.
    QImage picture((QSizeF(view) * ratio).toSize(), QImage::Format_RGB32);
    picture.setDevicePixelRatio(ratio);
    QPainter p(&picture);
    p.fillRect(QRect(QPoint(), view), FromColorRef(kDefaultBackground));
    p.drawImage(spread.pageRect, page);
    DrawPageFrame(p, spread.pageRect);
    p.end();
    return picture;
}
