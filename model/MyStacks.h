// The stack of open blocks on which an outline builder keeps the parent
// entry of every block it is inside. Each builder has its own, so that forms
// can be outlined on several threads at once.
#pragma once

#include "Outline.h"

#include <array>
#include <cstdint>

class TMyStack {
public:
    static constexpr int Capacity = 512;

    void Clear() { Count = 0; }
    // On a full stack the entry is dropped and the stack stays as it is.
    void Push(Outline::Entry entry);
    // On an empty stack yields NoEntry (the top level) and leaves Count at 0.
    Outline::Entry Pop();

    std::array<Outline::Entry, Capacity> Items = MakeEmptySlots();
    std::int32_t Count = 0;

private:
    static std::array<Outline::Entry, Capacity> MakeEmptySlots();
};
