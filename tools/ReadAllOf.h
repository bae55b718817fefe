// Reading an open file to its end into a string that grows as needed: the
// part that each system's side of FileDiskTools shares.
#pragma once

#include "FileDiskTools.h"
#include "MemoryHints.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <string>

// Read(buffer, size, error) returns how many bytes it read, 0 at the end, or
// a negative number with Error set to the error number. SizeHint is the
// file's size when it was opened (0 when not known).
template <typename ReadFn>
ReadStatus ReadAllOf(ReadFn read, std::string& text, long long maxLen, std::uint64_t sizeHint)
{
    constexpr std::size_t Chunk = 1 << 20;
    // A form read whole needs its lines and outline beside it, about twice
    // its size again: one larger than a third of the machine's memory would
    // only be read to be killed, or to make the machine swap.
    const std::uint64_t memory = PhysicalMemoryBytes();
    if (memory > 0 && sizeHint > memory / 3)
        return ReadStatus{ReadFailure::TooLarge, 0};
    // One byte more than the file holds, so the read that finds the end
    // needs no second, larger buffer.
    std::size_t want = sizeHint > 0 ? static_cast<std::size_t>(sizeHint) + 1 : Chunk;
    if (maxLen != NoLengthLimit)
        want = std::min(want, static_cast<std::size_t>(maxLen));
    try {
        // Grows past the size the file had at open, should it grow meanwhile.
        std::size_t used = 0;
        for (;;) {
            if (maxLen != NoLengthLimit && used >= static_cast<std::size_t>(maxLen))
                break;
            if (text.size() < used + 1) {
                // The first buffer is as large as the file (or the bytes
                // wanted): a small file costs no chunk's worth of zeroes.
                text.reserve(used == 0 ? want : std::max(used + std::max(Chunk, used / 2), want));
                PreferHugePages(text.data(), text.capacity());
                text.resize(text.capacity());
            }
            std::size_t room = text.size() - used;
            if (maxLen != NoLengthLimit)
                room = std::min(room, static_cast<std::size_t>(maxLen) - used);
            int error = 0;
            const long long got = read(text.data() + used, room, error);
            if (got < 0) {
                text.resize(used);
                return ReadStatus{ReadFailure::SystemError, error};
            }
            if (got == 0)
                break;
            used += static_cast<std::size_t>(got);
        }
        text.resize(used);
        return {};
    } catch (const std::exception&) {
        text = std::string();
        return ReadStatus{ReadFailure::TooLarge, 0};
    }
}
