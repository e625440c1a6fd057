#pragma once

// True when the program draws on Wayland: there a window cannot place itself on the
// screen nor move itself, so the few things that do (the corner popup, the maximise to
// the work area, the drag by the caption band) take the desktop's own way.
bool IsWaylandSession();
