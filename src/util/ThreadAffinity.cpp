/*
 * Writes the owner's name to stderr, flushes it, and aborts.
 */
#include "util/ThreadAffinity.h"

#include <cstdio>
#include <cstdlib>

void CThreadAffinity::Violated() const {
    std::fprintf(stderr, "quorvia: %s was called off the thread that owns it\n", m_owner);
    std::fflush(stderr);
    std::abort();
}
