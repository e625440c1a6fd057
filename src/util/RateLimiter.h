#pragma once

#include <chrono>
#include <cstddef>
#include <deque>

// Lets at most `count` events pass in any span of `window`: whatever a page asks for on its
// own, it gets no more than that.
//
//   CRateLimiter limit(3, std::chrono::seconds(1));
//   if (limit.Allow()) OpenInBrowser(url);
class CRateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    CRateLimiter(std::size_t count, Clock::duration window);

    // True when one more event may pass at `now`; it then counts against the window.
    bool Allow(Clock::time_point now = Clock::now());

private:
    std::size_t m_count;
    Clock::duration m_window;
    std::deque<Clock::time_point> m_passed;  // oldest first, at most m_count
};
