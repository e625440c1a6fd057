#pragma once

#include <string>

#include "library/Library.h"

class QWidget;

// Opens the library at `path` (empty: the program folder's download.xml) for start-up. A
// file moved aside, or one that cannot be written, is told to the user over `parent`.
LibraryOpenResult OpenLibraryAndTell(CLibrary& library, QWidget* parent, const std::string& path = {});
