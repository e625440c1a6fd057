#pragma once

#include "ui/CaptionDlg.h"

// The about box (dialog 100): the skin picture "About" and an OK button that closes it.
class CAboutDlg : public CCaptionDlg {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

protected:
    bool OnInitDialog() override;
};
