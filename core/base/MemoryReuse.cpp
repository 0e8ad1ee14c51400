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
// glibc gives threads heaps of their own, up to eight per core, and each keeps its own free
// memory: with a worker per operation, the memory kept grew for as long as new threads took
// turns (a day's soak: a third more resident memory, nearly all of it kept free). Two heaps
// leave the window thread one and the workers, which seldom allocate at once, the other.
constexpr int kHeaps = 2;

} // namespace

void keepFreedMemoryForReuse() {
#if defined(__GLIBC__)
    // glibc hands freed memory back as soon as 128 KB or so lie free at the top of a thread's
    // heap, and maps large blocks afresh each time, so every refresh took its few megabytes
    // back from the system page by page (several hundred page faults each time). Whether it
    // did depended on the order of earlier allocations; fixed limits make it never do.
    mallopt(M_MMAP_THRESHOLD, kHeapAllocationsUpTo);
    mallopt(M_TRIM_THRESHOLD, kKeptFreeMemory);
    mallopt(M_ARENA_MAX, kHeaps);
#endif
}
