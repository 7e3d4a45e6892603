/*
 * Estimates the noise power of each bin from the lowest smoothed power seen over a sliding window.
 * For each frame trackMinima must run before updateEstimate: it smooths the power, lowers the
 * running minimum and, when a sub-window is full, moves that minimum into a ring of six.
 * updateEstimate then scales the smaller of the running and the stored minima by the bias, and
 * decides whether the estimate may rise freely or only by riseFactor. The two share the sums
 * behind the steadiness test, which sumsTaken marks as current. reset or seed gives the state its
 * start values.
 */
#include "engine/NoiseTracker.h"
#include "engine/VectorKernels.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// High enough that the first ordinary power replaces it, and that sub-windows not yet filled drop
// out of the minimum over all six.
constexpr float startMinimum = 1.0e9f;
constexpr float startEstimate = 1.0e-9f;

// Recursive smoothing of the power and the running minimum, and with them the sums that
// steadySums would take afterwards (the same bits: the same operations, in the same order).
VELN_VECTOR_KERNEL
void smoothTrackAndSum (const float* __restrict p, float* __restrict s, float* __restrict runMin, const float* __restrict all,
                        int numBins, float b, float& sumSmoothed, float& sumMinimum) noexcept
{
    using vk::f8;
    using vk::load8;
    const float oneMinusB = 1.0f - b;
    f8 sm = {}, mn = {};
    int k = 0;

    // Whole groups of eight bins go through the vector lanes and the rest through the scalar loop
    // below. steadySums splits the bins in the same way, and must keep doing so for the two to
    // round alike.
    for (; k + 8 <= numBins; k += 8)
    {
        const f8 smoothedNow = oneMinusB * load8 (p + k) + b * load8 (s + k);
        const f8 previousMin = load8 (runMin + k);
        const f8 minimumNow = previousMin < smoothedNow ? previousMin : smoothedNow; // minOf (s, runMin)
        vk::store8 (s + k, smoothedNow);
        vk::store8 (runMin + k, minimumNow);
        const f8 a = load8 (all + k);
        sm += smoothedNow;
        mn += a < minimumNow ? a : minimumNow; // min (runMin, all) as steadySums takes it
    }

    sumSmoothed = vk::total8 (sm);
    sumMinimum = vk::total8 (mn);

    for (; k < numBins; ++k)
    {
        s[k] = oneMinusB * p[k] + b * s[k];
        runMin[k] = vk::minOf (s[k], runMin[k]);
        sumSmoothed += s[k];
        sumMinimum += vk::minOf (runMin[k], all[k]);
    }
}

// all[k] = min over the six sub-window minima.
VELN_VECTOR_KERNEL
void minimumOfSubWindows (const CacheAlignedFloats* subMin, float* __restrict all, int numBins) noexcept
{
    const float* __restrict m0 = subMin[0].data();
    const float* __restrict m1 = subMin[1].data();
    const float* __restrict m2 = subMin[2].data();
    const float* __restrict m3 = subMin[3].data();
    const float* __restrict m4 = subMin[4].data();
    const float* __restrict m5 = subMin[5].data();

    for (int k = 0; k < numBins; ++k)
        all[k] = vk::minOf (vk::minOf (vk::minOf (vk::minOf (vk::minOf (m0[k], m1[k]), m2[k]), m3[k]), m4[k]), m5[k]);
}

// The bias-scaled minimum, reached at most by the rise factor per frame when rate-limited.
VELN_VECTOR_KERNEL
void followMinimum (const float* __restrict runMin, const float* __restrict all, float* __restrict estimate,
                    int numBins, float bias, float r, bool rateLimited) noexcept
{
    if (rateLimited)
    {
        for (int k = 0; k < numBins; ++k)
        {
            const float m = bias * vk::minOf (runMin[k], all[k]);
            const float current = estimate[k];
            // A fall is taken at once, a rise only by the factor r. With current 1, m 4 and r
            // 1.0023 the estimate becomes 1.0023; with m 0.5 it becomes 0.5. The inner minimum
            // keeps the last step from overshooting m.
            estimate[k] = current <= m ? vk::minOf (current * r, m) : m;
        }
    }
    else
    {
        for (int k = 0; k < numBins; ++k)
            estimate[k] = bias * vk::minOf (runMin[k], all[k]);
    }
}

// Sums of the smoothed power and of the minimum over the bins, in partial sums.
VELN_VECTOR_KERNEL
void steadySums (const float* __restrict s, const float* __restrict runMin, const float* __restrict all,
                 int numBins, float& sumSmoothed, float& sumMinimum) noexcept
{
    using vk::f8;
    using vk::load8;
    f8 sm = {}, mn = {};
    int k = 0;

    for (; k + 8 <= numBins; k += 8)
    {
        const f8 a = load8 (runMin + k), b = load8 (all + k);
        sm += load8 (s + k);
        mn += b < a ? b : a; // min (a, b)
    }

    sumSmoothed = vk::total8 (sm);
    sumMinimum = vk::total8 (mn);

    for (; k < numBins; ++k)
    {
        sumSmoothed += s[k];
        sumMinimum += vk::minOf (runMin[k], all[k]);
    }
}
}

// The zeros are not usable start values: no power lies below a zero minimum, so reset or seed has
// to follow before tracking.
void NoiseTracker::allocate (int maxBins)
{
    const auto size = (size_t) maxBins;
    smoothed.assign (size, 0.0f);
    runningMin.assign (size, 0.0f);
    autoNoise.assign (size, 0.0f);
    subMinAll.assign (size, 0.0f);

    for (auto& m : subMin)
        m.assign (size, 0.0f);
}

void NoiseTracker::configure (float hopSeconds, int subWindowLength) noexcept
{
    // Smoothing with a 40 ms time constant: a hop of 10 ms gives exp(-0.25), about 0.78, as the
    // weight of the past.
    beta = std::exp (-hopSeconds / 0.04f);
    // The values are powers, so 10^(t / 10) is a rise of t dB after t seconds: 100 hops of 10 ms
    // multiply up to 1.26, which is 1 dB.
    riseFactor = std::pow (10.0f, hopSeconds / 10.0f);
    subWindowFrames = subWindowLength;
    // Rounded up, so the steady time is never cut short: a hop of 15 ms gives 33.3 and so 34
    // frames.
    steadyFramesNeeded = (int) std::ceil (steadySeconds / hopSeconds);
}

void NoiseTracker::reset (int numBins) noexcept
{
    const auto count = (size_t) numBins;
    std::fill_n (smoothed.begin(), count, 0.0f);
    std::fill_n (runningMin.begin(), count, startMinimum);
    std::fill_n (subMinAll.begin(), count, startMinimum);
    std::fill_n (autoNoise.begin(), count, startEstimate);

    for (auto& m : subMin)
        std::fill_n (m.begin(), count, startMinimum);

    subWindowIndex = 0;
    framesInSubWindow = 0;
    framesSinceReset = 0;
    steadyFrames = 0;
    sumsTaken = false;
}

void NoiseTracker::trackMinima (const float* power, int numBins) noexcept
{
    float* __restrict s = smoothed.data();
    float* __restrict runMin = runningMin.data();
    const float* __restrict p = power;

    // The sums that tell whether the signal is steady are taken in the same pass; they hold
    // unless the sub-windows rotate this frame, which changes the minima.
    const bool rotates = framesInSubWindow + 1 >= subWindowFrames;
    // The first frame takes the plain loop below, which makes no sums, so isSteady has to compute
    // them then as well.
    sumsTaken = framesSinceReset != 0 && ! rotates;

    if (framesSinceReset != 0)
    {
        smoothTrackAndSum (p, s, runMin, subMinAll.data(), numBins, beta, takenSumSmoothed, takenSumMinimum);
    }
    else
    {
        // The first frame is copied, not smoothed up from zero. With beta 0.78 a power of 1 would
        // otherwise start at 0.22, and the running minimum would hold on to that false low.
        for (int k = 0; k < numBins; ++k)
        {
            s[k] = p[k];
            runMin[k] = std::min (s[k], runMin[k]);
        }
    }

    // The finished minimum must be stored before runMin is overwritten. The new sub-window starts
    // from the current smoothed power, and a stored minimum stays in force until six further
    // rotations reach its slot again.
    if (++framesInSubWindow >= subWindowFrames)
    {
        framesInSubWindow = 0;
        std::copy_n (runMin, numBins, subMin[subWindowIndex].data());
        subWindowIndex = (subWindowIndex + 1) % numSubWindows;
        std::copy_n (s, numBins, runMin);

        minimumOfSubWindows (subMin, subMinAll.data(), numBins);
    }

    // Only "not zero" and "more than 6 V" are asked of this count, so it stops short of overflowing.
    if (framesSinceReset < std::numeric_limits<int>::max())
        ++framesSinceReset;
}

void NoiseTracker::updateEstimate (int numBins, float bias, float previousFrameSnrDb) noexcept
{
    // One unsteady frame starts the count again from zero. The cap keeps the count from growing
    // without end while the noise stays steady.
    steadyFrames = isSteady (numBins, bias) ? std::min (steadyFrames + 1, steadyFramesNeeded) : 0;
    // trackMinima has already counted this frame, so with sub-windows of 10 frames the first 60
    // frames after a reset follow freely and the limit can first apply on frame 61.
    const bool rateLimited = framesSinceReset > numSubWindows * subWindowFrames && previousFrameSnrDb > 8.0f
                             && steadyFrames < steadyFramesNeeded;
    followMinimum (runningMin.data(), subMinAll.data(), autoNoise.data(), numBins, bias, riseFactor, rateLimited);
}

bool NoiseTracker::isSteady (int numBins, float bias) const noexcept
{
    float sumSmoothed = takenSumSmoothed, sumMinimum = takenSumMinimum;

    // Recomputed when the sums of trackMinima are missing or out of date: on the first frame,
    // after a rotation, or after seed.
    if (! sumsTaken)
        steadySums (smoothed.data(), runningMin.data(), subMinAll.data(), numBins, sumSmoothed, sumMinimum);

    // The sums are compared, not single bins, so the strongest bins decide. With a bias of 1.5 and
    // a minimum sum of 2 the limit is 12. Digital silence gives 0 <= 0 and counts as steady.
    return sumSmoothed <= steadyRatio * bias * sumMinimum;
}

void NoiseTracker::seed (const float* print, int numBins, float bias) noexcept
{
    for (int k = 0; k < numBins; ++k)
    {
        // Divided by the bias because followMinimum multiplies by it again: the next estimate then
        // starts out from the print itself. The bias must not be zero.
        const float x = print[k] / bias;
        smoothed[(size_t) k] = x;
        runningMin[(size_t) k] = x;
        subMinAll[(size_t) k] = x;

        for (auto& m : subMin)
            m[(size_t) k] = x;

        autoNoise[(size_t) k] = print[k];
    }

    // Counts the window as already full, so the next trackMinima brings the count just past the
    // threshold in updateEstimate. Being above zero, it also makes that frame smooth into the
    // print instead of replacing it.
    framesSinceReset = numSubWindows * subWindowFrames;
    steadyFrames = 0;
    sumsTaken = false;
}

float NoiseTracker::minimumOf (int bin) const noexcept
{
    return std::min (runningMin[(size_t) bin], subMinAll[(size_t) bin]);
}
