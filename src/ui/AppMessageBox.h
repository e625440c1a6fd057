#pragma once

#include <string>

class QWidget;

// A modal message box with an OK button and the executable's base name as its caption,
// the program's plain way of telling the user something went wrong.
void AppMessageBox(QWidget* owner, const std::string& text);

// The caption of such a box: the running executable's base name.
std::string AppTitle();
