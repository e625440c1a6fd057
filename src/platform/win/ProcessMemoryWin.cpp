#include "platform/ProcessMemory.h"

#include "platform/win/Win32.h"

#include <psapi.h>

namespace qv::platform {

std::uint64_t ResidentBytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    // The kernel32 entry point: no psapi.dll to link.
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return counters.WorkingSetSize;
}

}  // namespace qv::platform
