#include "engine/HumCut.h"
#include "engine/VectorKernels.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double flushBelow = 1.0e-8, clearBelow = 1.0e-30;

inline float flushTiny (double y) noexcept
{
    return (y < -flushBelow || y > flushBelow) ? (float) y : 0.0f;
}
}

double HumCutSection::process (double x) noexcept
{
    const double e = (x - 2.0 * x1) + x2;
    const double y = (double) b0 * e - (double) a1 * s1 - (double) a2 * s2;

    for (int i = 0; i < 5; ++i)
    {
        earlierX[i] = earlierX[i + 1];
        earlierS[i] = earlierS[i + 1];
    }

    earlierX[5] = x2;
    earlierS[5] = s2;
    x2 = x1;
    x1 = x;
    s2 = s1;
    s1 = y;
    return y;
}

void HumCutSection::clearState() noexcept
{
    const juce::SpinLock::ScopedLockType l (lock);
    s1 = s2 = x1 = x2 = 0.0;
    std::fill (std::begin (earlierS), std::end (earlierS), 0.0);
    std::fill (std::begin (earlierX), std::end (earlierX), 0.0);
}

void HumCutSection::deriveLookAhead() noexcept
{
    // a1 and a2 are floats, so these sums and squares are exact in double; only the last
    // two lines and the products with b0 round.
    const double A1 = a1, A2 = a2;
    ahead.fromX[0] = -(2.0 + A1);
    ahead.fromX[1] = 1.0 + 2.0 * A1 + A2;
    ahead.fromX[2] = -(2.0 * A2 + A1);
    ahead.fromX[3] = A2;

    const double B1 = 2.0 * A2 - A1 * A1, B2 = A2 * A2; // B(w) = 1 + B1 w + B2 w^2
    ahead.fromV[0] = (double) b0;
    ahead.fromV[1] = -(double) b0 * B1;
    ahead.fromV[2] = (double) b0 * B2;
    ahead.fromY4 = -(2.0 * B2 - B1 * B1);
    ahead.fromY8 = -(B2 * B2);
}

void HumCut::update (double sampleRate) noexcept
{
    // Damping factors (1/Q) of the two sections of a fourth-order Butterworth response.
    static constexpr double damping[2] = { 1.8477590655217213, 0.7653668441552379 };

    const double k = std::tan (75.0 * juce::MathConstants<double>::pi / sampleRate);

    for (int s = 0; s < numSections; ++s)
    {
        const double d = damping[s % 2];
        const double norm = 1.0 / (1.0 + d * k + k * k);
        auto& section = sections[s];

        {
            const juce::SpinLock::ScopedLockType l (section.lock);
            section.b0 = (float) norm;
            section.b1 = (float) (-2.0 * norm);
            section.b2 = (float) norm;
            section.a1 = (float) (2.0 * norm * (k * k - 1.0));
            section.a2 = (float) (norm * (1.0 - d * k + k * k));
            section.deriveLookAhead();
        }

        section.clearState();
    }
}

void HumCut::clearStates() noexcept
{
    for (auto& section : sections)
        section.clearState();
}

void HumCut::clearTinyStates (int channel) noexcept
{
    for (int s = 2 * channel; s < 2 * channel + 2; ++s)
    {
        auto& c = sections[s];

        const auto tiny = [] (double v) { return std::abs (v) < clearBelow; };

        if (tiny (c.s1) && tiny (c.s2) && std::all_of (std::begin (c.earlierS), std::end (c.earlierS), tiny))
        {
            c.s1 = c.s2 = 0.0;
            std::fill (std::begin (c.earlierS), std::end (c.earlierS), 0.0);
        }
    }
}

float HumCut::process (int channel, float x) noexcept
{
    const float y = flushTiny (sections[2 * channel + 1].process (sections[2 * channel].process (x)));
    clearTinyStates (channel);
    return y;
}

namespace
{
typedef double d4 __attribute__ ((vector_size (32)));
typedef long long i4 __attribute__ ((vector_size (32)));
typedef float f4 __attribute__ ((vector_size (16)));

// Eight lanes of floats would not do: the sections need double precision.
constexpr int maxRun = 256;

// Helpers take and give vectors by reference, so that nothing passes a 32-byte vector
// through a function boundary compiled without AVX; all of them are inlined.
#define VELN_HUM_INLINE inline __attribute__ ((always_inline))

VELN_HUM_INLINE void splat (d4& v, double x) noexcept
{
    v = d4 { x, x, x, x };
}
VELN_HUM_INLINE void load (d4& v, const double* p) noexcept { __builtin_memcpy (&v, p, sizeof v); }

// The five taps of v on the input at p[0] and the four before, with the shifted inputs
// loaded from memory (loads cost no arithmetic slots, shuffles do).
struct FiveTaps
{
    d4 t1, t2, t3, t4;

    explicit FiveTaps (const HumCutSection& c) noexcept
    {
        splat (t1, c.ahead.fromX[0]);
        splat (t2, c.ahead.fromX[1]);
        splat (t3, c.ahead.fromX[2]);
        splat (t4, c.ahead.fromX[3]);
    }

    VELN_HUM_INLINE void at (d4& v, const double* p) const noexcept
    {
        d4 x0, x1, x2, x3, x4;
        load (x0, p);
        load (x1, p - 1);
        load (x2, p - 2);
        load (x3, p - 3);
        load (x4, p - 4);
        v = ((x0 + t1 * x1) + (t2 * x2 + t3 * x3)) + t4 * x4;
    }

    // The same from two whole groups of inputs held in registers.
    VELN_HUM_INLINE void from (d4& v, const d4& prev, const d4& cur) const noexcept
    {
        const d4 x2 = __builtin_shufflevector (prev, cur, 2, 3, 4, 5);
        const d4 x1 = __builtin_shufflevector (x2, cur, 1, 4, 3, 6);
        const d4 x3 = __builtin_shufflevector (prev, x2, 1, 4, 3, 6);
        v = ((cur + t1 * x1) + (t2 * x2 + t3 * x3)) + t4 * prev;
    }
};

// The rest of one section over groups of four: u from v, then the recursion.
struct Recursion
{
    d4 v0, v2, v4, y4, y8;
    d4 lastV, lastY, lastButOneY; // v and y of the group before, y of the one before that

    Recursion (const HumCutSection& c, const d4& v) noexcept
        : lastV (v),
          lastY (d4 { c.earlierS[4], c.earlierS[5], c.s2, c.s1 }),
          lastButOneY (d4 { c.earlierS[0], c.earlierS[1], c.earlierS[2], c.earlierS[3] })
    {
        splat (v0, c.ahead.fromV[0]);
        splat (v2, c.ahead.fromV[1]);
        splat (v4, c.ahead.fromV[2]);
        splat (y4, c.ahead.fromY4);
        splat (y8, c.ahead.fromY8);
    }

    // The older output term is added first, so that the chain from one group to the
    // next is one multiply and one add.
    VELN_HUM_INLINE void step (d4& y, const d4& v) noexcept
    {
        const d4 vBack2 = __builtin_shufflevector (lastV, v, 2, 3, 4, 5);
        const d4 u = (v0 * v + v2 * vBack2) + v4 * lastV;
        y = (u + y8 * lastButOneY) + y4 * lastY;
        lastV = v;
        lastButOneY = lastY;
        lastY = y;
    }

    void save (HumCutSection& c) const noexcept
    {
        for (int i = 0; i < 4; ++i)
            c.earlierS[i] = lastButOneY[i];

        c.earlierS[4] = lastY[0];
        c.earlierS[5] = lastY[1];
        c.s2 = lastY[2];
        c.s1 = lastY[3];
    }
};

// Both sections of one channel over count samples in place (count at most maxRun), as
// two passes: a pass's only chain is its recursion's, and a pass's coefficients and
// state fit in the sixteen vector registers, which both sections at once would not.
// The first pass reads its input in registers (the conversion and the shifts fill the
// time its recursion leaves), the second reads the first's outputs from memory.
VELN_VECTOR_KERNEL
void filterQuads (HumCutSection* sections, float* x, int count) noexcept
{
    auto& first = sections[0];
    auto& second = sections[1];

    // The second section's inputs, the eight before the run first.
    alignas (32) double mid[8 + maxRun];

    for (int i = 0; i < 6; ++i)
        mid[i] = second.earlierX[i];

    mid[6] = second.x2;
    mid[7] = second.x1;

    {
        const FiveTaps taps (first);
        const d4 older = { first.earlierX[0], first.earlierX[1], first.earlierX[2], first.earlierX[3] };
        d4 last = { first.earlierX[4], first.earlierX[5], first.x2, first.x1 };
        d4 v;
        taps.from (v, older, last);
        Recursion r (first, v);

        for (int i = 0; i < count; i += 4)
        {
            const d4 in = { x[i], x[i + 1], x[i + 2], x[i + 3] };
            taps.from (v, last, in);
            d4 y;
            r.step (y, v);
            __builtin_memcpy (mid + 8 + i, &y, sizeof y);
            last = in;
        }

        // The eight inputs before the next run; x still holds them (the second pass has
        // not written yet), and a run of four keeps four of the old ones.
        double inputs[8];

        for (int i = 0; i < 8; ++i)
            inputs[i] = i + count >= 8 ? (double) x[count - 8 + i]
                                       : (i + count < 6 ? first.earlierX[i + count] : (i + count == 6 ? first.x2 : first.x1));

        std::copy (inputs, inputs + 6, first.earlierX);
        first.x2 = inputs[6];
        first.x1 = inputs[7];
        r.save (first);
    }

    {
        const FiveTaps taps (second);
        d4 v;
        taps.at (v, mid + 4);
        Recursion r (second, v);
        const d4 limit = { flushBelow, flushBelow, flushBelow, flushBelow };
        const i4 magnitude = { 0x7fffffffffffffffLL, 0x7fffffffffffffffLL, 0x7fffffffffffffffLL, 0x7fffffffffffffffLL };

        for (int i = 0; i < count; i += 4)
        {
            taps.at (v, mid + 8 + i);
            d4 y;
            r.step (y, v);
            const i4 keep = (d4) ((i4) y & magnitude) > limit; // |y| > limit, as flushTiny
            const f4 out = __builtin_convertvector((d4) ((i4) y & keep), f4);
            __builtin_memcpy (x + i, &out, sizeof out);
        }

        for (int i = 0; i < 6; ++i)
            second.earlierX[i] = mid[count + i];

        second.x2 = mid[count + 6];
        second.x1 = mid[count + 7];
        r.save (second);
    }
}

#undef VELN_HUM_INLINE
}

void HumCut::process (int channel, float* x, int count) noexcept
{
    for (int start = 0; start < count; start += maxRun)
        filterQuads (sections + 2 * channel, x + start, std::min (maxRun, count - start));

    clearTinyStates (channel);
}
