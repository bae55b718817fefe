#include "LargeBlockReuse.h"

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

void ReuseLargeBlocks()
{
#if defined(M_MMAP_THRESHOLD) && defined(M_TRIM_THRESHOLD)
    constexpr int Largest = 32 << 20;  // the most the C library takes from its heap
    ::mallopt(M_MMAP_THRESHOLD, Largest);
    ::mallopt(M_TRIM_THRESHOLD, 2 * Largest);
#endif
}
