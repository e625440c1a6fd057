#pragma once

#include <string>

class QWidget;

// The program's name as its windows and messages show it.
inline constexpr const char* kAppTitle = "悦卷阅读器";

// A modal message box with the application's title and an OK button.
void AppMessageBox(QWidget* parent, const std::string& text);
