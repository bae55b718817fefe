// Hints to the system about how large buffers will be used.
#pragma once

#include <cstddef>
#include <memory>

// Asks for the buffer to be backed by huge pages where the system offers
// them. Every first touch of a page costs a fault, and on virtual machines a
// fault costs far more than filling the page: for a buffer of megabytes this
// turns thousands of faults into a handful. Call it on reserved, untouched
// memory; it changes nothing else, and does nothing where unsupported.
void PreferHugePages(const void* data, std::size_t size);

// A block of Size bytes, aligned and hinted so that the system may back it
// with huge pages, when it is at least an eighth of a huge page (a smaller
// one is a plain block of its size); freed by its pointer. Throws
// std::bad_alloc.
struct FreeHugePageBlock {
    void operator()(void* block) const;
};
std::unique_ptr<char[], FreeHugePageBlock> AllocateHugePageBlock(std::size_t size);
