#pragma once

struct AppServices;

// Registers the dialog class of every page of the book-share container (download
// manager, reader, share panel, settings panel) with the container, which never names
// them, and hands each page what it uses of `services` (which outlives the pages).
// Start-up calls it before the main window exists.
void RegisterProgramPages(AppServices& services);
