#pragma once

#include <QColor>
#include <QPlainTextEdit>

// A multi-line edit in the look of CKXEdit (skin border, white back, skinned scroll
// bars). Its "text" property is the whole text, so SetDlgItemString and GetDlgItemString
// reach it like a one-line edit.
class CKXMultiEdit : public QPlainTextEdit {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText USER true)
public:
    explicit CKXMultiEdit(QWidget* parent = nullptr);

    QString text() const { return toPlainText(); }
    void setText(const QString& t) { setPlainText(t); }
    void SetBorderColor(const QColor& c);
};
