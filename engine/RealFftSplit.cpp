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
        constexpr int s = -2147483647 - 1;   // the sign bit
        return (f8) ((i8) v ^ i8 { 0, s, 0, s, 0, s, 0, s });
    }

    // For bins k..k+3 and their mirrors n/2-k..n/2-k-3 at once, in place:
    //     a = Y[k], b = conj (Y[n/2 - k]), t = twiddle (two lanes per bin, see RealFftSplit)
    //     Y[k] = scale (a + b) + t (a - b),   Y[n/2 - k] = conj (scale (a + b) - t (a - b)).
    // With scale 1/2 and t = V this is the forward step, with scale 1 and t = U the inverse.
    // Every group but the first is complete; the first one's bin 0 and its mirror n/2 are made
    // again by the caller, which also does bin n/4, its own mirror.
    template <bool halve>
    VELN_VECTOR_HELPER void butterflies (float* __restrict y, const float* __restrict tRe, const float* __restrict tIm, int n) noexcept
    {
        const int half = n / 2;

        for (int k = 0; k < half / 2; k += 4)
        {
            float* low = y + 2 * k;
            float* high = y + 2 * (half - k - 3);
            const f8 a = vk::load8 (low), b = conjugated (reversed (vk::load8 (high)));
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
    void forwardStep (float* __restrict y, const float* __restrict tRe, const float* __restrict tIm, int n) noexcept
    {
        const float re0 = y[0], im0 = y[1];
        butterflies<true> (y, tRe, tIm, n);
        y[0] = re0 + im0;
        y[1] = 0.0f;
        y[n] = re0 - im0;
        y[n + 1] = 0.0f;
        y[n / 2 + 1] = -y[n / 2 + 1];   // bin n/4 is conj (Z[n/4])
    }

    VELN_VECTOR_KERNEL
    void inverseStep (float* __restrict y, const float* __restrict tRe, const float* __restrict tIm, int n) noexcept
    {
        const float first = y[0], last = y[n];
        butterflies<false> (y, tRe, tIm, n);
        y[0] = first + last;
        y[1] = first - last;
        y[n / 2] = 2.0f * y[n / 2];   // bin n/4 becomes 2 conj (X[n/4])
        y[n / 2 + 1] = -2.0f * y[n / 2 + 1];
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
        const auto set = [k] (std::vector<float>& re, std::vector<float>& im, double r, double i)
        {
            re[(size_t) (2 * k)] = re[(size_t) (2 * k + 1)] = (float) r;
            im[(size_t) (2 * k)] = (float) -i;
            im[(size_t) (2 * k + 1)] = (float) i;
        };

        set (forwardRe, forwardIm, 0.5 * wi, -0.5 * wr);   // V = -i W^k / 2
        set (inverseRe, inverseIm, wi, wr);               // U = i conj (W^k)
    }
}

void RealFftSplit::toRealSpectrum (float* spectrum) const noexcept
{
    forwardStep (spectrum, forwardRe.data(), forwardIm.data(), n);
}

void RealFftSplit::fromRealSpectrum (float* spectrum) const noexcept
{
    inverseStep (spectrum, inverseRe.data(), inverseIm.data(), n);
}
