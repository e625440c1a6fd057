#pragma once

// Registers the dialog class of every page of the book-share container (download
// manager, share panel, settings panel) with the container, which never names them.
// Start-up calls it before the main window exists.
void RegisterProgramPages();
