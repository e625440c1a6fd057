/*
 * Passes the result of CLibrary::Open through unchanged, first showing any message it carries in a
 * box over `parent`.
 */
#include "library_ui/LibraryOpen.h"

#include "ui/AppMessageBox.h"

LibraryOpenResult OpenLibraryAndTell(CLibrary& library, QWidget* parent, const std::string& path) {
    LibraryOpenResult opened = library.Open(path);
    if (!opened.message.empty()) AppMessageBox(parent, opened.message);
    return opened;
}
