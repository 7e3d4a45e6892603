#pragma once

// Four-lane helpers for the per-bin loops. Every operation gives exactly the result of the scalar
// code it replaces (same IEEE single operations; minOf/maxOf match std::min/std::max bit for bit,
// NaN and signed zeros included), so vector body and scalar tail agree.
#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
 #include <emmintrin.h>
 #define VELN_SIMD 1
#else
 #define VELN_SIMD 0
#endif

#if VELN_SIMD
namespace simd
{
    using V = __m128;

    inline V load (const float* p) noexcept              { return _mm_loadu_ps (p); }
    inline void store (float* p, V v) noexcept           { _mm_storeu_ps (p, v); }
    inline V splat (float x) noexcept                    { return _mm_set1_ps (x); }
    inline V add (V a, V b) noexcept                     { return _mm_add_ps (a, b); }
    inline V sub (V a, V b) noexcept                     { return _mm_sub_ps (a, b); }
    inline V mul (V a, V b) noexcept                     { return _mm_mul_ps (a, b); }
    inline V div (V a, V b) noexcept                     { return _mm_div_ps (a, b); }

    // std::max (x, c) is (x < c) ? c : x, which is maxps with c first; likewise for the minimum.
    inline V maxOf (V x, V c) noexcept                   { return _mm_max_ps (c, x); }
    inline V minOf (V x, V c) noexcept                   { return _mm_min_ps (c, x); }

    // a <= b ? x : y, lane by lane.
    inline V selectLessEqual (V a, V b, V x, V y) noexcept
    {
        const V m = _mm_cmple_ps (a, b);
        return _mm_or_ps (_mm_and_ps (m, x), _mm_andnot_ps (m, y));
    }

    // re^2 + im^2 of four bins stored as interleaved (re, im) pairs.
    inline V binPower (const float* interleaved) noexcept
    {
        const V a = load (interleaved), b = load (interleaved + 4);
        const V a2 = _mm_mul_ps (a, a), b2 = _mm_mul_ps (b, b);
        return _mm_add_ps (_mm_shuffle_ps (a2, b2, _MM_SHUFFLE (2, 0, 2, 0)),
                           _mm_shuffle_ps (a2, b2, _MM_SHUFFLE (3, 1, 3, 1)));
    }

    // Multiplies four interleaved (re, im) bins by four gains.
    inline void scaleBins (float* interleaved, V gains) noexcept
    {
        store (interleaved, _mm_mul_ps (load (interleaved), _mm_unpacklo_ps (gains, gains)));
        store (interleaved + 4, _mm_mul_ps (load (interleaved + 4), _mm_unpackhi_ps (gains, gains)));
    }

    // Largest lane (for maxima, whose order does not matter).
    inline float horizontalMax (V v) noexcept
    {
        const V h = _mm_max_ps (v, _mm_movehl_ps (v, v));
        return _mm_cvtss_f32 (_mm_max_ss (h, _mm_shuffle_ps (h, h, 1)));
    }
}
#endif
