#pragma once

#include <cstdint>

#include <QEvent>

class QObject;

// Window message numbers the program uses between its own windows (the values of the
// Windows messages they stand for).
namespace qv::Msg {
inline constexpr unsigned Command = 0x0111;
inline constexpr unsigned LButtonUp = 0x0202;
inline constexpr unsigned LButtonDblClk = 0x0203;
inline constexpr unsigned RButtonDown = 0x0204;
inline constexpr unsigned User = 0x0400;
}  // namespace qv::Msg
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
