#pragma once

// Dialog ids of the share panel and its torrent maker page; their tables are registered
// on first use.
inline constexpr int IDD_SHARERES = 108;
inline constexpr int IDD_MAKETORRENT = 109;

// Registers templates 108 and 109 (once); returns its argument so that it can run
// inside a base-class initialiser.
int RegisterShareTemplates(int id);
