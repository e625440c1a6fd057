#pragma once

#include <QWidget>

class QLineEdit;

// Up-down arrows beside a buddy edit that holds a number in a range.
class CKXSpinButton : public QWidget {
    Q_OBJECT
public:
    explicit CKXSpinButton(QWidget* parent = nullptr);

    // The arrows then sit at the buddy's right edge and keep its text in step.
    void SetBuddy(QLineEdit* buddy);
    void SetRange(int lower, int upper);
    void SetPos(int pos);
    int GetPos() const { return m_pos; }

signals:
    void posChanged(int pos);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void SyncBuddy();

    QLineEdit* m_buddy = nullptr;
    int m_lower = 0;
    int m_upper = 100;
    int m_pos = 0;
};
