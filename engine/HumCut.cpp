#include "engine/HumCut.h"
#include "engine/VectorKernels.h"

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
    x2 = x1;
    x1 = x;
    const double y = (double) b0 * e - (double) a1 * s1 - (double) a2 * s2;
    s2 = s1;
    s1 = y;
    return y;
}

void HumCutSection::clearState() noexcept
{
    const juce::SpinLock::ScopedLockType l (lock);
    s1 = s2 = x1 = x2 = 0.0;
}

void HumCutSection::deriveQuad() noexcept
{
    // y[i] = c1[i] y[-1] + c2[i] y[-2] + sum_j b0 g[i - j] e[j], g the recursion's impulse response.
    const double A1 = a1, A2 = a2;
    double c1[6] = { 0.0, 1.0 }, c2[6] = { 1.0, 0.0 }, g[4] = { 1.0, -A1 };   // [0]: y[-2], [1]: y[-1]

    for (int i = 2; i < 6; ++i)
    {
        c1[i] = -A1 * c1[i - 1] - A2 * c1[i - 2];
        c2[i] = -A1 * c2[i - 1] - A2 * c2[i - 2];
    }

    for (int i = 2; i < 4; ++i)
        g[i] = -A1 * g[i - 1] - A2 * g[i - 2];

    for (int i = 0; i < 4; ++i)
    {
        quad.fromS1[i] = c1[i + 2];
        quad.fromS2[i] = c2[i + 2];

        for (int j = 0; j < 4; ++j)
            quad.fromE[j][i] = j <= i ? (double) b0 * g[i - j] : 0.0;
    }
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
            section.deriveQuad();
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

        if (std::abs (c.s1) < clearBelow && std::abs (c.s2) < clearBelow)
            c.s1 = c.s2 = 0.0;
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

    // Both sections of one channel over count samples in place, four at a time (see Quad).
    // Eight lanes of floats would not do: the sections need double precision.
    VELN_VECTOR_KERNEL
    void filterQuads (HumCutSection* sections, float* x, int count) noexcept
    {
        d4 fromE[2][4], fromS1[2], fromS2[2], lastIn[2], lastOut[2];

        for (int s = 0; s < 2; ++s)
        {
            const auto& c = sections[s];

            for (int j = 0; j < 4; ++j)
                fromE[s][j] = d4 { c.quad.fromE[j][0], c.quad.fromE[j][1], c.quad.fromE[j][2], c.quad.fromE[j][3] };

            fromS1[s] = d4 { c.quad.fromS1[0], c.quad.fromS1[1], c.quad.fromS1[2], c.quad.fromS1[3] };
            fromS2[s] = d4 { c.quad.fromS2[0], c.quad.fromS2[1], c.quad.fromS2[2], c.quad.fromS2[3] };
            lastIn[s] = d4 { 0.0, 0.0, c.x2, c.x1 };     // lane 3 the latest
            lastOut[s] = d4 { 0.0, 0.0, c.s2, c.s1 };
        }

        const d4 two = { 2.0, 2.0, 2.0, 2.0 }, limit = { flushBelow, flushBelow, flushBelow, flushBelow };

        // One section's step over a group of four: v in, its outputs out.
        #define VELN_HUM_SECTION(s, v)                                                                              \
        {                                                                                                          \
            const d4 prev1 = __builtin_shuffle (lastIn[s], v, i4 { 3, 4, 5, 6 });                                  \
            const d4 prev2 = __builtin_shuffle (lastIn[s], v, i4 { 2, 3, 4, 5 });                                  \
            const d4 e = (v - two * prev1) + prev2;                                                                \
            lastIn[s] = v;                                                                                         \
            const d4 e0 = __builtin_shuffle (e, i4 { 0, 0, 0, 0 }), e1 = __builtin_shuffle (e, i4 { 1, 1, 1, 1 }); \
            const d4 e2 = __builtin_shuffle (e, i4 { 2, 2, 2, 2 }), e3 = __builtin_shuffle (e, i4 { 3, 3, 3, 3 }); \
            const d4 y1 = __builtin_shuffle (lastOut[s], i4 { 3, 3, 3, 3 });                                       \
            const d4 y2 = __builtin_shuffle (lastOut[s], i4 { 2, 2, 2, 2 });                                       \
            v = ((e0 * fromE[s][0] + e1 * fromE[s][1]) + (e2 * fromE[s][2] + e3 * fromE[s][3]))                     \
              + (y1 * fromS1[s] + y2 * fromS2[s]);                                                                 \
            lastOut[s] = v;                                                                                        \
        }

        // The second section works one group behind the first, so that within an iteration
        // the two are independent and run side by side.
        d4 first = {};

        for (int i = 0; i <= count; i += 4)
        {
            d4 second = first;

            if (i < count)
            {
                f4 in;
                __builtin_memcpy (&in, x + i, sizeof in);
                first = __builtin_convertvector (in, d4);
                VELN_HUM_SECTION (0, first)
            }

            if (i > 0)
            {
                VELN_HUM_SECTION (1, second)
                const i4 keep = (second > limit) | (second < -limit);
                const f4 out = __builtin_convertvector ((d4) ((i4) second & keep), f4);
                __builtin_memcpy (x + i - 4, &out, sizeof out);
            }
        }

        #undef VELN_HUM_SECTION

        for (int s = 0; s < 2; ++s)
        {
            sections[s].x2 = lastIn[s][2];
            sections[s].x1 = lastIn[s][3];
            sections[s].s2 = lastOut[s][2];
            sections[s].s1 = lastOut[s][3];
        }
    }
}

void HumCut::process (int channel, float* x, int count) noexcept
{
    filterQuads (sections + 2 * channel, x, count);
    clearTinyStates (channel);
}
