#include "MemoryHints.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#ifdef __linux__
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

void PreferHugePages(const void* data, std::size_t size)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t HugePage = std::uintptr_t(2) << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + HugePage - 1) & ~(HugePage - 1);
    const std::uintptr_t last = (start + size) & ~(HugePage - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

void FreeHugePageBlock::operator()(void* block) const
{
    std::free(block);
}

std::unique_ptr<char[], FreeHugePageBlock> AllocateHugePageBlock(std::size_t size)
{
    constexpr std::size_t HugePage = std::size_t(2) << 20;
    const std::size_t rounded = (size + HugePage - 1) / HugePage * HugePage;
#ifdef _WIN32
    // No huge pages for a program to ask for, and no aligned_alloc.
    void* block = std::malloc(rounded);
#else
    void* block = std::aligned_alloc(HugePage, rounded);
#endif
    if (!block)
        throw std::bad_alloc();
    PreferHugePages(block, rounded);
    return std::unique_ptr<char[], FreeHugePageBlock>(static_cast<char*>(block));
}

void PreferHugePagesForTheHeap()
{
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    // The heap grows by what is asked and this much more at a time: a large
    // form's memory then lies in the stretch hinted here, and untouched
    // room costs nothing.
    constexpr std::size_t Room = std::size_t(1) << 30;
    constexpr int DefaultTopPad = 128 * 1024;
    constexpr int DefaultMmapMax = 65536;
    ::mallopt(M_ARENA_MAX, 1);
    ::mallopt(M_MMAP_MAX, 0);
    ::mallopt(M_TRIM_THRESHOLD, static_cast<int>((std::size_t(1) << 31) - 1));
    ::mallopt(M_TOP_PAD, static_cast<int>(Room));
    // More than the heap has left makes it grow, by Room beyond.
    void* const first = std::malloc(std::size_t(4) << 20);
    void* const end = ::sbrk(0);
    if (first && end != reinterpret_cast<void*>(-1) && end > first)
        PreferHugePages(first, static_cast<std::size_t>(static_cast<char*>(end) - static_cast<char*>(first)));
    std::free(first);
    // Past the hinted stretch the heap grows as usual; and where the system
    // would not give the stretch, everything stays as it was.
    if (!first) {
        ::mallopt(M_TOP_PAD, DefaultTopPad);
        ::mallopt(M_MMAP_MAX, DefaultMmapMax);
    }
#endif
}
