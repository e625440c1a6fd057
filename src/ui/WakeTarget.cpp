/*
 * Wakes an object through a custom posted event: the event type is registered once, Wake posts it,
 * and event() runs the callback on the receiver's thread.
 */
#include "ui/WakeTarget.h"

#include <QCoreApplication>
#include <QEvent>

#include "util/ThreadHandOff.h"

namespace {

QEvent::Type WakeEventType() {
    // The function-local static registers the type once, on first use, and C++ makes that
    // initialisation thread-safe.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

}  // namespace

CWakeTarget::CWakeTarget(std::function<void()> onWake) : m_onWake(std::move(onWake)) {}

void CWakeTarget::Wake() {
    auto* wake = new QEvent(WakeEventType());
    MarkHandedOver(wake);
    QCoreApplication::postEvent(this, wake);
}

bool CWakeTarget::event(QEvent* e) {
    // Every incoming event passes MarkTakenOver, the counterpart of the MarkHandedOver mark set in
    // Wake, before dispatch.
    MarkTakenOver(e);
    if (e->type() != WakeEventType()) return QObject::event(e);
    if (m_onWake) m_onWake();
    return true;
}
