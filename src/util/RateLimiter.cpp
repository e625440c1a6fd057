/*
 * Keeps the times of passed events, oldest first, and forgets each one as it ages out of the
 * window.
 */
#include "util/RateLimiter.h"

CRateLimiter::CRateLimiter(std::size_t count, Clock::duration window) : m_count(count), m_window(window) {}

bool CRateLimiter::Allow(Clock::time_point now) {
    while (!m_passed.empty() && now - m_passed.front() >= m_window) m_passed.pop_front();
    if (m_passed.size() >= m_count) return false;
    m_passed.push_back(now);
    return true;
}
