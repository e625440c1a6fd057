#pragma once

#include <functional>

#include <QObject>

class QEvent;

// Lets a worker thread tell its owner that work is done: Wake() posts to this object,
// and `onWake` runs on the owner's thread when the event loop gets there. The worker
// passes nothing but the wake itself; what it produced waits in the owner's queue.
class CWakeTarget : public QObject {
public:
    explicit CWakeTarget(std::function<void()> onWake);
    // Safe from any thread; never blocks.
    void Wake();

protected:
    bool event(QEvent* e) override;

private:
    std::function<void()> m_onWake;
};
