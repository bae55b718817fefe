/*
 * Keeps a fixed array and a count: pushing writes at Count before raising it, popping lowers Count
 * first, so live entries lie below it.
 */
#include "MyStacks.h"

std::array<Outline::Entry, TMyStack::Capacity> TMyStack::MakeEmptySlots()
{
    std::array<Outline::Entry, Capacity> slots;
    slots.fill(Outline::NoEntry);
    return slots;
}

void TMyStack::Push(Outline::Entry entry)
{
    if (Count >= Capacity)
        return;
    Items[static_cast<std::size_t>(Count)] = entry;
    ++Count;
}

Outline::Entry TMyStack::Pop()
{
    if (Count <= 0)
        return Outline::NoEntry;
    --Count;
    return Items[static_cast<std::size_t>(Count)];
}
