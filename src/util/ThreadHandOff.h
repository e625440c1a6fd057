#pragma once

// Qt hands a posted event to the receiving thread under its own locks, which the thread
// checker cannot see (Qt is not built with it). The sender marks the event just before
// posting it and the receiver as the first thing on taking it, so the checker orders what
// the sender wrote before posting with what the receiver reads. Nothing in other builds.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_release(void* addr);
extern "C" void __tsan_acquire(void* addr);
inline void MarkHandedOver(const void* item) { __tsan_release(const_cast<void*>(item)); }
inline void MarkTakenOver(const void* item) { __tsan_acquire(const_cast<void*>(item)); }
#else
inline void MarkHandedOver(const void*) {}
inline void MarkTakenOver(const void*) {}
#endif
