#pragma once

#include <string>

#include <QColor>
#include <QLineEdit>

// A single-line edit with the skin's border, back and text colours. The hint text is
// shown in grey while the edit is empty and unfocused; it is never the edit's text,
// so GetText() (and text()) return only what the user typed.
class CKXEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CKXEdit(QWidget* parent = nullptr);

    void SetBorderColor(const QColor& c);
    void SetBackColor(const QColor& c);
    void SetTextColor(const QColor& c);
    void SetHintText(const std::string& hint);
    std::string GetHintText() const { return placeholderText().toStdString(); }

    std::string GetText() const { return text().toStdString(); }
    void SetText(const std::string& t) { setText(QString::fromStdString(t)); }

    // Only digits can be typed; the program may still put any text in (as a
    // number-only edit box that shows "无限制").
    void SetNumberOnly(bool on) { m_numberOnly = on; }
    bool IsNumberOnly() const { return m_numberOnly; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void ApplyColors();

    QColor m_border;
    QColor m_back;
    QColor m_text;
    bool m_numberOnly = false;
};
