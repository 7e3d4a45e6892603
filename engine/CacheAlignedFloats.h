#pragma once

#include <cstddef>
#include <new>
#include <vector>

// Allocates on 64-byte boundaries. With malloc's 16-byte alignment every other eight-float load
// or store of the engine's loops straddles two cache lines.
template <typename T>
struct CacheLineAllocator
{
    using value_type = T;
    static constexpr std::align_val_t alignment { 64 };

    CacheLineAllocator() = default;
    template <typename U>
    CacheLineAllocator (const CacheLineAllocator<U>&) noexcept
    {}

    T* allocate (std::size_t count) { return static_cast<T*> (::operator new (count * sizeof (T), alignment)); }
    void deallocate (T* p, std::size_t) noexcept { ::operator delete (p, alignment); }

    template <typename U>
    bool operator== (const CacheLineAllocator<U>&) const noexcept
    {
        return true;
    }
    template <typename U>
    bool operator!= (const CacheLineAllocator<U>&) const noexcept
    {
        return false;
    }
};

// The engine's per-bin and per-sample arrays.
using CacheAlignedFloats = std::vector<float, CacheLineAllocator<float>>;
