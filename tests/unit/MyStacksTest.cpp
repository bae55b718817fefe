/*
 * Checks a stack of at most Capacity outline entries: NoEntry can be pushed like any other, a push
 * onto a full stack is dropped, and a pop from an empty one gives NoEntry.
 */
#include "MyStacks.h"

#include <gtest/gtest.h>

namespace {

TEST(MyStacks, PopsInReverseOrderOfPushes)
{
    TMyStack stack;
    stack.Push(7);
    stack.Push(Outline::NoEntry);
    stack.Push(9);
    EXPECT_EQ(stack.Pop(), 9);
    EXPECT_EQ(stack.Pop(), Outline::NoEntry);
    EXPECT_EQ(stack.Pop(), 7);
    EXPECT_EQ(stack.Count, 0);
}

TEST(MyStacks, FullStackKeepsItsEntries)
{
    TMyStack stack;
    for (int i = 0; i < TMyStack::Capacity; ++i)
        stack.Push(i);
    EXPECT_EQ(stack.Count, TMyStack::Capacity);
    stack.Push(12345);
    EXPECT_EQ(stack.Count, TMyStack::Capacity);
    EXPECT_EQ(stack.Pop(), TMyStack::Capacity - 1);
}

TEST(MyStacks, EmptyStackPopsTopLevel)
{
    TMyStack stack;
    stack.Push(3);
    stack.Clear();
    EXPECT_EQ(stack.Pop(), Outline::NoEntry);
    // The extra pop must not take Count below 0, or the next push would go astray.
    EXPECT_EQ(stack.Count, 0);
    stack.Push(4);
    EXPECT_EQ(stack.Pop(), 4);
}

} // namespace
