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
// with huge pages; freed by its pointer. Throws std::bad_alloc.
struct FreeHugePageBlock {
    void operator()(void* block) const;
};
std::unique_ptr<char[], FreeHugePageBlock> AllocateHugePageBlock(std::size_t size);

// For a program that reads one large form after another on a few threads:
// every thread takes its memory from the one heap, which keeps what is freed
// for the next allocation instead of giving it back, and asks for huge pages
// for it, so that reading a form of a hundred megabytes costs a few hundred
// page faults, not tens of thousands. Call it first thing in main, before
// any thread starts; it does nothing where unsupported. Not for the window,
// which would keep the largest form's memory for as long as it runs.
void PreferHugePagesForTheHeap();
