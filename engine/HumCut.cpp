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

    // Difference j is x[j] - 2 x[j-1] + x[j-2], so input m counts in differences m, m+1 and m+2.
    const auto fromE = [this] (int j, int i) { return j >= 0 && j < 4 ? quad.fromE[j][i] : 0.0; };

    for (int m = -2; m < 4; ++m)
        for (int i = 0; i < 4; ++i)
            quad.fromX[2 + m][i] = fromE (m, i) - 2.0 * fromE (m + 1, i) + fromE (m + 2, i);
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

    // Both sections of one channel over count samples in place (count at most maxRun), four at
    // a time (see Quad). Eight lanes of floats would not do: the sections need double precision.
    // Every input a group needs is broadcast from memory, so the only shuffles left are the two
    // that carry a section's state from one group to the next.
    constexpr int maxRun = 256;

    VELN_VECTOR_KERNEL
    void filterQuads (HumCutSection* sections, float* x, int count) noexcept
    {
        d4 fromX[2][6], fromS1[2], fromS2[2], lastOut[2];

        for (int s = 0; s < 2; ++s)
        {
            const auto& c = sections[s];

            for (int m = 0; m < 6; ++m)
                fromX[s][m] = d4 { c.quad.fromX[m][0], c.quad.fromX[m][1], c.quad.fromX[m][2], c.quad.fromX[m][3] };

            fromS1[s] = d4 { c.quad.fromS1[0], c.quad.fromS1[1], c.quad.fromS1[2], c.quad.fromS1[3] };
            fromS2[s] = d4 { c.quad.fromS2[0], c.quad.fromS2[1], c.quad.fromS2[2], c.quad.fromS2[3] };
            lastOut[s] = d4 { 0.0, 0.0, c.s2, c.s1 };   // lane 3 the latest
        }

        // The inputs of both sections with the two before them: in[2 + i] is input i.
        double in[2][maxRun + 2];
        in[0][0] = sections[0].x2;
        in[0][1] = sections[0].x1;
        in[1][0] = sections[1].x2;
        in[1][1] = sections[1].x1;

        for (int i = 0; i < count; ++i)
            in[0][2 + i] = x[i];

        const d4 limit = { flushBelow, flushBelow, flushBelow, flushBelow };

        // One section's group of four from inputs p[0..5] (inputs -2..3).
        #define VELN_HUM_GROUP(s, p, y)                                                                            \
        {                                                                                                         \
            const d4 y1 = { lastOut[s][3], lastOut[s][3], lastOut[s][3], lastOut[s][3] };                         \
            const d4 y2 = { lastOut[s][2], lastOut[s][2], lastOut[s][2], lastOut[s][2] };                         \
            const d4 b0 = { p[0], p[0], p[0], p[0] }, b1 = { p[1], p[1], p[1], p[1] };                            \
            const d4 b2 = { p[2], p[2], p[2], p[2] }, b3 = { p[3], p[3], p[3], p[3] };                            \
            const d4 b4 = { p[4], p[4], p[4], p[4] }, b5 = { p[5], p[5], p[5], p[5] };                            \
            y = (((b0 * fromX[s][0] + b1 * fromX[s][1]) + (b2 * fromX[s][2] + b3 * fromX[s][3]))                   \
                 + (b4 * fromX[s][4] + b5 * fromX[s][5])) + (y1 * fromS1[s] + y2 * fromS2[s]);                      \
            lastOut[s] = y;                                                                                       \
        }

        // The second section works one group behind the first, so that within an iteration
        // the two are independent and run side by side.
        for (int i = 0; i <= count; i += 4)
        {
            if (i < count)
            {
                d4 y;
                const double* p = in[0] + i;
                VELN_HUM_GROUP (0, p, y)
                __builtin_memcpy (in[1] + 2 + i, &y, sizeof y);
            }

            if (i > 0)
            {
                d4 y;
                const double* p = in[1] + i - 4;
                VELN_HUM_GROUP (1, p, y)
                const i4 keep = (y > limit) | (y < -limit);
                const f4 out = __builtin_convertvector ((d4) ((i4) y & keep), f4);
                __builtin_memcpy (x + i - 4, &out, sizeof out);
            }
        }

        #undef VELN_HUM_GROUP

        for (int s = 0; s < 2; ++s)
        {
            sections[s].x2 = in[s][count];
            sections[s].x1 = in[s][count + 1];
            sections[s].s2 = lastOut[s][2];
            sections[s].s1 = lastOut[s][3];
        }
    }
}

void HumCut::process (int channel, float* x, int count) noexcept
{
    for (int start = 0; start < count; start += maxRun)
        filterQuads (sections + 2 * channel, x + start, std::min (maxRun, count - start));

    clearTinyStates (channel);
}
