/*
 * Every private message travels as one registered event type: posting heap-allocates the event and
 * queues it for the target, while sending builds it on the stack, delivers it at once and then
 * reads the handler's result from it.
 */
#include "ui/KXMessage.h"

#include <QCoreApplication>

#include "util/ThreadHandOff.h"

CKXMessageEvent::CKXMessageEvent(unsigned m, std::uintptr_t w, std::intptr_t l)
    : QEvent(EventType()), msg(m), wParam(w), lParam(l) {}

QEvent::Type CKXMessageEvent::EventType() {
    // Registered on the first call only; the function-local static keeps that one type for every
    // later message.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void PostKXMessage(QObject* target, unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) {
    if (!target) return;
    auto* event = new CKXMessageEvent(msg, wParam, lParam);
    MarkHandedOver(event);
    QCoreApplication::postEvent(target, event);
}

std::intptr_t SendKXMessage(QObject* target, unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) {
    // A null target delivers nothing and reads as result 0.
    if (!target) return 0;
    CKXMessageEvent ev(msg, wParam, lParam);
    QCoreApplication::sendEvent(target, &ev);
    return ev.result;
}
