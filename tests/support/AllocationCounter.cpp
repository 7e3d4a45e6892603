// Replaces global operator new and delete for the test executables that link this file, so that
// tests can count the allocations a thread makes (see AllocationCounter.h).
#include "tests/support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace alloccount
{
// Totals shared by all threads, hence atomic. Starting a Counting does not reset them.
std::atomic<int> allocations { 0 };
std::atomic<int> deallocations { 0 };

namespace
{
// One flag per thread, so allocations made by other threads during a count are left out.
thread_local bool countingThisThread = false;

void* allocate (std::size_t size)
{
    if (countingThisThread)
        ++allocations;

    // malloc may return null for zero bytes, but operator new must not, so at least one byte is
    // requested.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (countingThisThread)
        ++allocations;

    const auto a = (std::size_t) alignment;

    // aligned_alloc wants a size that is a multiple of the alignment, so it is rounded up: 100
    // bytes at alignment 64 become 128.
    if (void* p = std::aligned_alloc (a, ((size == 0 ? 1 : size) + a - 1) / a * a))
        return p;

    throw std::bad_alloc();
}

// Serves plain and aligned blocks alike, since free accepts both. Deleting null is not counted.
void release (void* p) noexcept
{
    if (p != nullptr && countingThisThread)
        ++deallocations;

    std::free (p);
}

}

Counting::Counting() { countingThisThread = true; }
// Clears the flag instead of restoring its earlier value, so when a nested Counting ends, the
// outer one stops counting too.
Counting::~Counting() { countingThisThread = false; }
}

using alloccount::allocate;
using alloccount::allocateAligned;
using alloccount::release;

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // An exception leaving a noexcept function would end the program, so failure becomes null
    // here. The attempt has been counted by then.
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
