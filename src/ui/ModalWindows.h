#pragma once

class QWidget;

// Ends every modal dialog and popup menu open in the program, except `keep`, as if it
// were cancelled, so that the loops running them return: the program's exit must not
// wait for a message box or a chooser the user left open.
void CloseModalWindows(const QWidget* keep);
