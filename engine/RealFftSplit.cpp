#include "engine/RealFftSplit.h"
#include "engine/VectorKernels.h"

#include <cmath>

namespace
{
using vk::f8;
typedef int i8 __attribute__ ((vector_size (32)));

// Four complex values in reverse order.
VELN_VECTOR_HELPER f8 reversed (f8 v) noexcept { return __builtin_shufflevector (v, v, 6, 7, 4, 5, 2, 3, 0, 1); }

// Real and imaginary parts exchanged.
VELN_VECTOR_HELPER f8 swapped (f8 v) noexcept { return __builtin_shufflevector (v, v, 1, 0, 3, 2, 5, 4, 7, 6); }

VELN_VECTOR_HELPER f8 conjugated (f8 v) noexcept
{
    constexpr int s = -2147483647 - 1; // the sign bit
    return (f8) ((i8) v ^ i8 { 0, s, 0, s, 0, s, 0, s });
}

typedef float f4 __attribute__ ((vector_size (16)));

VELN_VECTOR_HELPER f4 load4 (const float* p) noexcept
{
    f4 v;
    __builtin_memcpy (&v, p, sizeof v);
    return v;
}

// Four gains, each for both lanes of its bin.
VELN_VECTOR_HELPER f8 perLane (f4 g) noexcept { return __builtin_shufflevector (g, g, 0, 0, 1, 1, 2, 2, 3, 3); }

enum class Gain
{
    none,
    mask,
    complement
};

template <Gain gain>
VELN_VECTOR_HELPER f4 gainsAt (const float* mask, int k) noexcept
{
    const f4 m = load4 (mask + k);

    if constexpr (gain == Gain::complement)
        return 1.0f - m;
    else
        return m;
}

template <Gain gain>
VELN_VECTOR_HELPER float gainAt (const float* mask, int k) noexcept
{
    if constexpr (gain == Gain::none)
        return 1.0f;
    else if constexpr (gain == Gain::complement)
        return 1.0f - mask[k];
    else
        return mask[k];
}

// For bins k..k+3 and their mirrors n/2-k..n/2-k-3 at once, in place:
//     a = Y[k], b = conj (Y[n/2 - k]), t = twiddle (two lanes per bin, see RealFftSplit)
//     Y[k] = scale (a + b) + t (a - b),   Y[n/2 - k] = conj (scale (a + b) - t (a - b)).
// With scale 1/2 and t = V this is the forward step, with scale 1 and t = U the inverse.
// The inverse may first scale every bin by its gain, so that the engine's mask needs no
// pass of its own. (Giving the powers from the forward step the same way was slower than
// their own pass: the stores of the mirrored bins' powers cost more than the pass.)
// Every group but the first is complete; the first one's bin 0 and its mirror n/2 are made
// again by the caller, which also does bin n/4, its own mirror.
template <bool halve, Gain gain>
VELN_VECTOR_HELPER void butterflies (float* __restrict y, const float* __restrict tRe, const float* __restrict tIm, int n,
                                     const float* __restrict mask) noexcept
{
    const int half = n / 2;

    for (int k = 0; k < half / 2; k += 4)
    {
        const int mirror = half - k - 3;
        float* low = y + 2 * k;
        float* high = y + 2 * mirror;
        f8 a = vk::load8 (low), highBins = vk::load8 (high);

        if constexpr (gain != Gain::none)
        {
            a = a * perLane (gainsAt<gain> (mask, k));
            highBins = highBins * perLane (gainsAt<gain> (mask, mirror));
        }

        const f8 b = conjugated (reversed (highBins));
        f8 sum = a + b;

        if constexpr (halve)
            sum = sum * 0.5f;

        const f8 difference = a - b;
        const f8 turned = vk::load8 (tRe + 2 * k) * difference + vk::load8 (tIm + 2 * k) * swapped (difference);
        vk::store8 (low, sum + turned);
        vk::store8 (high, reversed (conjugated (sum - turned)));
    }
}

VELN_VECTOR_KERNEL
void forwardKernel (float* __restrict y, const float* __restrict tRe, const float* __restrict tIm, int n) noexcept
{
    const float re0 = y[0], im0 = y[1];
    butterflies<true, Gain::none> (y, tRe, tIm, n, nullptr);
    y[0] = re0 + im0;
    y[1] = 0.0f;
    y[n] = re0 - im0;
    y[n + 1] = 0.0f;
    y[n / 2 + 1] = -y[n / 2 + 1]; // bin n/4 is conj (Z[n/4])
}

template <Gain gain>
VELN_VECTOR_HELPER void inverseStep (float* __restrict y, const float* __restrict tRe, const float* __restrict tIm, int n,
                                     const float* __restrict mask) noexcept
{
    const float first = y[0] * gainAt<gain> (mask, 0), last = y[n] * gainAt<gain> (mask, n / 2);
    const float middle = gainAt<gain> (mask, n / 4);
    butterflies<false, gain> (y, tRe, tIm, n, mask);
    y[0] = first + last;
    y[1] = first - last;
    y[n / 2] = 2.0f * (y[n / 2] * middle); // bin n/4 becomes 2 conj (X[n/4])
    y[n / 2 + 1] = -2.0f * (y[n / 2 + 1] * middle);
}

VELN_VECTOR_KERNEL
void inverseKernel (float* __restrict y, const float* __restrict tRe, const float* __restrict tIm, int n,
                    const float* __restrict mask, bool complement) noexcept
{
    if (mask == nullptr)
        inverseStep<Gain::none> (y, tRe, tIm, n, nullptr);
    else if (complement)
        inverseStep<Gain::complement> (y, tRe, tIm, n, mask);
    else
        inverseStep<Gain::mask> (y, tRe, tIm, n, mask);
}
}

RealFftSplit::RealFftSplit (int size)
    : n (size),
      forwardRe ((size_t) (size / 2)), forwardIm ((size_t) (size / 2)),
      inverseRe ((size_t) (size / 2)), inverseIm ((size_t) (size / 2))
{
    for (int k = 0; k < size / 4; ++k)
    {
        const double angle = -2.0 * 3.14159265358979323846 * (double) k / (double) size;
        const double wr = std::cos (angle), wi = std::sin (angle);
        const auto set = [k] (std::vector<float>& re, std::vector<float>& im, double r, double i) {
            re[(size_t) (2 * k)] = re[(size_t) (2 * k + 1)] = (float) r;
            im[(size_t) (2 * k)] = (float) -i;
            im[(size_t) (2 * k + 1)] = (float) i;
        };

        set (forwardRe, forwardIm, 0.5 * wi, -0.5 * wr); // V = -i W^k / 2
        set (inverseRe, inverseIm, wi, wr);              // U = i conj (W^k)
    }
}

void RealFftSplit::toRealSpectrum (float* spectrum) const noexcept
{
    forwardKernel (spectrum, forwardRe.data(), forwardIm.data(), n);
}

void RealFftSplit::fromRealSpectrum (float* spectrum, const float* gains, bool complement) const noexcept
{
    inverseKernel (spectrum, inverseRe.data(), inverseIm.data(), n, gains, complement);
}
