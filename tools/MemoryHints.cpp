#include "MemoryHints.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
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
    // Rounded up to a huge page, a small block would cost two megabytes once
    // touched: a thousand small forms would take gigabytes. From an eighth of
    // one the rounding costs at most eight times the block, which only a
    // form of thousands of objects asks for, and saves hundreds of faults.
    constexpr std::size_t LeastRounded = HugePage / 8;
    if (size < LeastRounded) {
        void* small = std::malloc(size == 0 ? 1 : size);
        if (!small)
            throw std::bad_alloc();
        return std::unique_ptr<char[], FreeHugePageBlock>(static_cast<char*>(small));
    }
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
