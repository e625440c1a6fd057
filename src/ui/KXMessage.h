#pragma once

#include <cstdint>

#include <QEvent>

class QObject;

// Window message numbers the program uses between its own windows.
inline constexpr unsigned WM_COMMAND = 0x0111;
inline constexpr unsigned WM_LBUTTONUP = 0x0202;
inline constexpr unsigned WM_LBUTTONDBLCLK = 0x0203;
inline constexpr unsigned WM_RBUTTONDOWN = 0x0204;
inline constexpr unsigned WM_USER = 0x0400;
// A splitter was dragged: wParam the new position, lParam the splitter.
inline constexpr unsigned kMsgSplitterMoved = 5118;

// One event type carries every private message (msg, wParam, lParam), posted or sent.
class CKXMessageEvent : public QEvent {
public:
    CKXMessageEvent(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam);
    static QEvent::Type EventType();

    unsigned msg;
    std::uintptr_t wParam;
    std::intptr_t lParam;
    std::intptr_t result = 0;
    bool handled = false;
};

// Queues the message for `target`'s thread; safe from any thread, never blocks.
void PostKXMessage(QObject* target, unsigned msg, std::uintptr_t wParam, std::intptr_t lParam);
// Delivers the message at once on the calling (UI) thread and returns the handler's result.
std::intptr_t SendKXMessage(QObject* target, unsigned msg, std::uintptr_t wParam, std::intptr_t lParam);
