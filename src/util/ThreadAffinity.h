#pragma once

#include <thread>

// The thread an object's contract keeps its calls to: the one that made it. Check() on
// every such call ends the program with a message naming the object when it comes from
// another thread, in every build: that call is a race waiting to happen, and a crash that
// names it at once beats a corruption found later. It costs a thread-id compare.
class CThreadAffinity {
public:
    explicit CThreadAffinity(const char* owner) : m_owner(owner), m_thread(std::this_thread::get_id()) {}

    void Check() const {
        if (std::this_thread::get_id() != m_thread) Violated();
    }

private:
    [[noreturn]] void Violated() const;

    const char* m_owner;
    std::thread::id m_thread;
};
