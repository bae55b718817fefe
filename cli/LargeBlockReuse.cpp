#include "LargeBlockReuse.h"

#include "MemoryHints.h"

#include <cstddef>
#include <cstdlib>

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif
#if __has_include(<unistd.h>)
#include <unistd.h>
#endif

namespace {

constexpr int Largest = 32 << 20;  // the most the C library takes from a thread's heap

#if defined(__GLIBC__)
// The heap of the first thread grows by what is asked and Room more: its
// blocks then lie in the stretch hinted here.
void HintTheFirstHeap()
{
    constexpr std::size_t Room = std::size_t(1) << 30;
    ::mallopt(M_MMAP_MAX, 0);  // its largest blocks from the heap too
    ::mallopt(M_TOP_PAD, static_cast<int>(Room));
    ::mallopt(M_TRIM_THRESHOLD, static_cast<int>(Room));
    // More than the heap has left makes it grow, by Room beyond.
    void* const first = std::malloc(std::size_t(4) << 20);
    void* const end = ::sbrk(0);
    if (first && end != reinterpret_cast<void*>(-1) && end > first)
        PreferHugePages(first, static_cast<std::size_t>(static_cast<char*>(end) - static_cast<char*>(first)));
    std::free(first);
    if (!first) {
        // The system would not give the room: blocks are had as before.
        constexpr int DefaultTopPad = 128 * 1024;
        ::mallopt(M_TOP_PAD, DefaultTopPad);
        ::mallopt(M_MMAP_MAX, 65536);
        ::mallopt(M_TRIM_THRESHOLD, 2 * Largest);
    }
}
#endif

void KeepLargeBlocks()
{
#if defined(M_MMAP_THRESHOLD) && defined(M_TRIM_THRESHOLD)
    ::mallopt(M_MMAP_THRESHOLD, Largest);
    ::mallopt(M_TRIM_THRESHOLD, 2 * Largest);
#endif
#if defined(__GLIBC__)
    HintTheFirstHeap();
#endif
}

} // namespace

void ReuseLargeBlocks()
{
    static const bool done = (KeepLargeBlocks(), true);
    (void)done;
}
