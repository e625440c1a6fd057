/*
 * A progress widget: DrawnPercent turns the position into a percentage, BarRect turns that into a
 * width, and paintEvent draws the back and then the bar, from skin images or from palette colours.
 * Auto size is applied after a paint through a queued resize.
 */
#include "ui/SkinProgressCtrl.h"

#include <QPainter>

#include "ui/Palette.h"

CSkinProgressCtrl::CSkinProgressCtrl(QWidget* parent) : QWidget(parent) {}

void CSkinProgressCtrl::SetRange(int lower, int upper) {
    m_lower = lower;
    m_upper = upper;
}

void CSkinProgressCtrl::SetStep(int step) {
    m_step = step;
    update();
}

void CSkinProgressCtrl::SetPos(int pos) {
    m_pos = pos;
    update();
}

// For example, range 0..200 with position 90 gives 45, and step 10 lowers that to 40. Equal bounds
// return 0 instead of dividing by zero. The long long product keeps (pos − lower) × 100 from
// overflowing int.
int CSkinProgressCtrl::DrawnPercent() const {
    if (m_upper == m_lower) return 0;
    int p = static_cast<int>(static_cast<long long>(m_pos - m_lower) * 100 / (m_upper - m_lower));
    if (m_step != 0) p -= p % m_step;
    return p;
}

QRect CSkinProgressCtrl::BarRect() const {
    const int right = static_cast<int>(width() * DrawnPercent() * 0.01);
    return QRect(0, 0, right, height());
}

QSize CSkinProgressCtrl::WantedSize() const {
    if (m_step == 0) return size();
    return QSize((m_upper - m_lower) / m_step * backImage.GetWidth(), backImage.GetHeight());
}

void CSkinProgressCtrl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (backImage.IsLoaded())
        backImage.Draw(p, rect());
    else
        p.fillRect(rect(), kx::kLightBack);
    const QRect bar = BarRect();
    if (!bar.isEmpty()) {
        if (barImage.IsLoaded())
            barImage.Draw(p, bar);
        else
            p.fillRect(bar, kx::kAccent);
    }
    if (m_autoSize && m_step != 0 && backImage.IsLoaded()) {
        const QSize wanted = WantedSize();
        if (wanted != size())
            QMetaObject::invokeMethod(
                this, [this, wanted] { resize(wanted); }, Qt::QueuedConnection);
    }
}
