#pragma once

#include <QColor>
#include <QWidget>

class QLineEdit;

// Up-down arrows beside a buddy edit. Like an up-down control with a buddy integer, it
// reads the buddy's number when clicked, steps it within the range and writes it back;
// text typed into the buddy is left as typed (a value outside the range stays there
// until the arrows are used).
class CKXSpinButton : public QWidget {
    Q_OBJECT
public:
    explicit CKXSpinButton(QWidget* parent = nullptr);

    // The arrows then sit at the buddy's right edge.
    void SetBuddy(QLineEdit* buddy);
    void SetRange(int lower, int upper);
    void SetStep(int step);
    // Clamps to the range and writes the number into the buddy.
    void SetPos(int pos);
    // The buddy's leading number, clamped to the range (the last position without a buddy).
    int GetPos() const;
    int Lower() const { return m_lower; }
    int Upper() const { return m_upper; }
    // Arrow ("thumb"), border and fill colours.
    void SetColors(const QColor& thumb, const QColor& border, const QColor& fill);

signals:
    void posChanged(int pos);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    QLineEdit* m_buddy = nullptr;
    int m_lower = 0;
    int m_upper = 100;
    int m_step = 1;
    int m_pos = 0;
    QColor m_thumb;
    QColor m_border;
    QColor m_fill;
};
