#pragma once

// Counts heap allocations for the tests that prove real-time code allocates nothing. Linking
// tests/support/AllocationCounter.cpp into a test executable replaces global operator new and
// delete there; only a thread inside a `Counting` scope counts.
#include <atomic>

namespace alloccount
{
extern std::atomic<int> allocations;
extern std::atomic<int> deallocations;

/** Counts this thread's allocations and deallocations while it exists. */
struct Counting
{
    Counting();
    ~Counting();
    Counting (const Counting&) = delete;
    Counting& operator= (const Counting&) = delete;
};
}
