#pragma once

#include <functional>

class QWidget;

// Runs `fn` once on the widget's thread: just after `widget` is first painted, or after
// `fallbackMs` when it has not been by then (a page that starts hidden). For start-up work
// that must not hold up the first picture on screen. Nothing runs once `widget` is gone.
void AfterFirstPaint(QWidget* widget, int fallbackMs, std::function<void()> fn);
