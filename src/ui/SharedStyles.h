#pragma once

class QAbstractButton;
class QWidget;

// The shared check style: back #F0F9FF, text #255784.
void ApplySharedCheckStyle(QAbstractButton* check);

// A line in the given widget's place, drawn in #ACDDF2 (a separator of a settings page).
void ApplySeparatorStyle(QWidget* line);
