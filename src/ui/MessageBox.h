#pragma once

#include <string>

class QWidget;

// A modal message box owned by `owner` with an OK button and, as caption, the
// executable's file name without its extension.
void MessageBoxOk(QWidget* owner, const std::string& text);
