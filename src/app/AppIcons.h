#pragma once

#include <QIcon>

// The program's icons by resource number: 128 (the window) and 139 (the tray), drawn
// into the program folder's "res/" at build time; a plain square when missing.
QIcon AppIcon(int id);
