#pragma once

// Per-bin and per-sample loops written as plain loops for the compiler to vectorise.
//
// A function marked VELN_VECTOR_KERNEL is compiled twice, for the x86-64 baseline (SSE2) and for
// AVX2, and the processor's best is chosen once when the program is loaded (GCC's function
// multi-versioning), so the shipped binaries run everywhere and use eight lanes where there
// are. Both versions give the same bits: a loop's result is fixed by its C++ operations and
// their order, which vectorising keeps (no fast-math; AVX2 without FMA cannot fuse a multiply
// and an add). The engine is built with -fno-trapping-math so that loops with a comparison
// vectorise at all; it changes no result (nothing reads the floating-point exception flags).
//
// Not under ThreadSanitizer: the versions are chosen by resolvers that run while the program is
// loaded, before the sanitizer's runtime is ready, and the program then crashes at its start.
#if defined(__x86_64__) && defined(__GNUC__) && ! defined(__clang__) && ! defined(__SANITIZE_THREAD__)
 #define VELN_VECTOR_KERNEL __attribute__ ((target_clones ("avx2", "default")))
#else
 #define VELN_VECTOR_KERNEL
#endif

// For helpers that take or return eight-float vectors (vk::f8): they must be inlined into the
// kernel that uses them. A kernel's AVX2 build passes such a vector in a register, a helper
// built for the baseline expects it in memory, and a real call from one to the other (a debug
// build does call) hands over garbage.
#define VELN_VECTOR_HELPER __attribute__ ((always_inline)) inline

namespace vk
{
// Eight floats, for loops written lane-wise: two halves in the baseline build, one register
// with AVX2; the same operations, so the same bits, either way. For sums, one of these as
// the accumulator keeps eight partial sums, so the additions do not wait on one another.
typedef float f8 __attribute__ ((vector_size (32)));

VELN_VECTOR_HELPER f8 load8 (const float* p) noexcept
{
    f8 v;
    __builtin_memcpy (&v, p, sizeof v);
    return v;
}

VELN_VECTOR_HELPER void store8 (float* p, f8 v) noexcept { __builtin_memcpy (p, &v, sizeof v); }
VELN_VECTOR_HELPER f8 splat8 (float x) noexcept { return f8 { x, x, x, x, x, x, x, x }; }

// The eight partial sums added up (lanes l and l + 4 first: the order the sums have always
// been added in, when they were kept in two four-lane halves).
VELN_VECTOR_HELPER float total8 (f8 v) noexcept
{
    return ((v[0] + v[4]) + (v[1] + v[5])) + ((v[2] + v[6]) + (v[3] + v[7]));
}

// std::max (x, c) and std::min (x, c) by value (std::max's reference result keeps a loop
// from vectorising); the same result for NaN and signed zeros.
inline float maxOf (float x, float c) noexcept { return x < c ? c : x; }
inline float minOf (float x, float c) noexcept { return c < x ? c : x; }
}
