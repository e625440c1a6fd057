/*
 * Runs a callback once, right after a widget's first paint has been handled, or after a fallback
 * delay if the widget never paints. A watcher object, owned by the widget, filters the widget's
 * events and sets up both triggers. Whichever trigger fires first runs the callback, and the other
 * then finds nothing left to run.
 */
#include "ui/FirstPaint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(QWidget* widget, int fallbackMs, std::function<void()> fn)
        : QObject(widget), m_fn(std::move(fn)) {
        widget->installEventFilter(this);
        QTimer::singleShot(fallbackMs, this, [this] { Run(); });
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        // After the paint, not inside it: the picture reaches the screen first.
        if (e->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            QTimer::singleShot(0, this, [this] { Run(); });
        }
        return false;
    }

private:
    void Run() {
        if (!m_fn) return;
        // The callback is moved out and cleared before it is called, so the second trigger returns
        // early even if fn runs the event loop again.
        const std::function<void()> fn = std::move(m_fn);
        m_fn = nullptr;
        deleteLater();
        fn();
    }

    std::function<void()> m_fn;
    bool m_painted = false;
};

}  // namespace

void AfterFirstPaint(QWidget* widget, int fallbackMs, std::function<void()> fn) {
    new FirstPaintWatch(widget, fallbackMs, std::move(fn));
}
