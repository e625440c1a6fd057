#pragma once

#include <QRect>
#include <QWidget>

#include "ui/KXStretchImage.h"

// A progress bar painted from two stretch images (the owner names and registers them;
// the torrent fetch dialog uses "DS_ProgressBack" and "DS_ProgressItem").
class CSkinProgressCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CSkinProgressCtrl(QWidget* parent = nullptr);

    CKXStretchImage backImage;
    CKXStretchImage barImage;

    // The bounds must differ (upper > lower).
    void SetRange(int lower, int upper);
    void SetStep(int step);
    void SetPos(int pos);
    int GetPos() const { return m_pos; }
    // Set before the first paint: the control then takes the size of (range / step)
    // back-image widths by the back image's height.
    void SetAutoSize(bool on) { m_autoSize = on; }

    // The percentage drawn: the position's share of the range, rounded down to the step.
    int DrawnPercent() const;
    // The bar's rectangle in client coordinates (empty at 0 %).
    QRect BarRect() const;
    QSize WantedSize() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int m_lower = 0;
    int m_upper = 100;
    int m_pos = 0;
    int m_step = 0;
    bool m_autoSize = false;
};
