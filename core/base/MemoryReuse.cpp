#include "base/MemoryReuse.h"

#include <cstdlib> // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// A refresh of a full table holds a few megabytes at once (two list answers, the merged rows);
// anything up to this size comes from the heap and stays with it when freed.
constexpr int kHeapAllocationsUpTo = 8 << 20;
// Free memory at the top of a heap is handed back only beyond this.
constexpr int kKeptFreeMemory = 32 << 20;

} // namespace

void keepFreedMemoryForReuse() {
#if defined(__GLIBC__)
    // glibc hands freed memory back as soon as 128 KB or so lie free at the top of a thread's
    // heap, and maps large blocks afresh each time, so every refresh took its few megabytes
    // back from the system page by page (several hundred page faults each time). Whether it
    // did depended on the order of earlier allocations; fixed limits make it never do.
    mallopt(M_MMAP_THRESHOLD, kHeapAllocationsUpTo);
    mallopt(M_TRIM_THRESHOLD, kKeptFreeMemory);
#endif
}
