#pragma once

// The one way the Windows back end reaches <windows.h>: without min/max macros and the
// rarely used parts (the build sets both for every Windows target as well).
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif

#include <windows.h>
