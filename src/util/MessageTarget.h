#pragma once

#include <cstdint>

// Where a worker thread or a GUI-free object reports to: windows implement it by
// posting a private-message event to themselves, tests by queueing what arrives.
// PostMsg must be safe to call from any thread and must never block.
class IMessageTarget {
public:
    virtual ~IMessageTarget() = default;
    virtual void PostMsg(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) = 0;
};
