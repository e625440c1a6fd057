#pragma once

#include <QColor>
#include <QLabel>

// A label drawn over its parent's background (no fill of its own unless a back colour
// is set), with its own text colour and font.
class CKXTransStatic : public QLabel {
    Q_OBJECT
public:
    explicit CKXTransStatic(QWidget* parent = nullptr);

    void SetTextColor(const QColor& c);
    // An invalid colour keeps the label transparent.
    void SetBackColor(const QColor& c);
    // Point size and weight (400 normal, 700 bold); an empty face keeps the current one.
    void SetTextFont(const QString& face, int pointSize, int weight);
    QColor TextColor() const { return m_text; }

    // The shared label style: back #F0F9FF, 宋体 9 bold, text #3EB4E5.
    void ApplySharedStyle();

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QColor m_text;
    QColor m_back;
};
