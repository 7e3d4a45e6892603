#include "engine/NoiseTracker.h"
#include "engine/Simd.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    constexpr float startMinimum = 1.0e9f;
    constexpr float startEstimate = 1.0e-9f;
}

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
    beta = std::exp (-hopSeconds / 0.04f);
    riseFactor = std::pow (10.0f, hopSeconds / 10.0f);
    subWindowFrames = subWindowLength;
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
}

void NoiseTracker::trackMinima (const float* power, int numBins) noexcept
{
    float* __restrict s = smoothed.data();
    float* __restrict runMin = runningMin.data();
    const float* __restrict p = power;

    if (framesSinceReset != 0)
    {
        const float b = beta;
        const float oneMinusB = 1.0f - beta;
        int k = 0;

       #if VELN_SIMD
        const simd::V vb = simd::splat (b), va = simd::splat (oneMinusB);

        for (; k + 4 <= numBins; k += 4)
        {
            const auto v = simd::add (simd::mul (va, simd::load (p + k)), simd::mul (vb, simd::load (s + k)));
            simd::store (s + k, v);
            simd::store (runMin + k, simd::minOf (v, simd::load (runMin + k)));
        }
       #endif

        for (; k < numBins; ++k)
        {
            s[k] = oneMinusB * p[k] + b * s[k];
            runMin[k] = std::min (s[k], runMin[k]);
        }
    }
    else
    {
        for (int k = 0; k < numBins; ++k)
        {
            s[k] = p[k];
            runMin[k] = std::min (s[k], runMin[k]);
        }
    }

    if (++framesInSubWindow >= subWindowFrames)
    {
        framesInSubWindow = 0;
        std::copy_n (runMin, numBins, subMin[subWindowIndex].data());
        subWindowIndex = (subWindowIndex + 1) % numSubWindows;
        std::copy_n (s, numBins, runMin);

        float* __restrict all = subMinAll.data();
        std::copy_n (subMin[0].data(), numBins, all);

        for (int w = 1; w < numSubWindows; ++w)
        {
            const float* __restrict m = subMin[w].data();
            int k = 0;

           #if VELN_SIMD
            for (; k + 4 <= numBins; k += 4)
                simd::store (all + k, simd::minOf (simd::load (all + k), simd::load (m + k)));
           #endif

            for (; k < numBins; ++k)
                all[k] = std::min (all[k], m[k]);
        }
    }

    // Only "not zero" and "more than 6 V" are asked of this count, so it stops short of overflowing.
    if (framesSinceReset < std::numeric_limits<int>::max())
        ++framesSinceReset;
}

void NoiseTracker::updateEstimate (int numBins, float bias, float previousFrameSnrDb) noexcept
{
    steadyFrames = isSteady (numBins, bias) ? std::min (steadyFrames + 1, steadyFramesNeeded) : 0;
    const bool rateLimited = framesSinceReset > numSubWindows * subWindowFrames && previousFrameSnrDb > 8.0f
                          && steadyFrames < steadyFramesNeeded;
    const float* __restrict runMin = runningMin.data();
    const float* __restrict all = subMinAll.data();
    float* __restrict estimate = autoNoise.data();
    const float r = riseFactor;
    int k = 0;

   #if VELN_SIMD
    const simd::V vbias = simd::splat (bias), vr = simd::splat (r);

    for (; k + 4 <= numBins; k += 4)
    {
        const auto m = simd::mul (vbias, simd::minOf (simd::load (runMin + k), simd::load (all + k)));

        if (rateLimited)
        {
            const auto current = simd::load (estimate + k);
            simd::store (estimate + k, simd::selectLessEqual (current, m, simd::minOf (simd::mul (current, vr), m), m));
        }
        else
        {
            simd::store (estimate + k, m);
        }
    }
   #endif

    for (; k < numBins; ++k)
    {
        const float m = bias * std::min (runMin[k], all[k]);
        const float current = estimate[k];
        estimate[k] = (rateLimited && current <= m) ? std::min (current * r, m) : m;
    }
}

bool NoiseTracker::isSteady (int numBins, float bias) const noexcept
{
    const float* __restrict s = smoothed.data();
    const float* __restrict runMin = runningMin.data();
    const float* __restrict all = subMinAll.data();
    float sumSmoothed = 0.0f, sumMinimum = 0.0f;

    for (int k = 0; k < numBins; ++k)
    {
        sumSmoothed += s[k];
        sumMinimum += std::min (runMin[k], all[k]);
    }

    return sumSmoothed <= steadyRatio * bias * sumMinimum;
}

void NoiseTracker::seed (const float* print, int numBins, float bias) noexcept
{
    for (int k = 0; k < numBins; ++k)
    {
        const float x = print[k] / bias;
        smoothed[(size_t) k] = x;
        runningMin[(size_t) k] = x;
        subMinAll[(size_t) k] = x;

        for (auto& m : subMin)
            m[(size_t) k] = x;

        autoNoise[(size_t) k] = print[k];
    }

    framesSinceReset = numSubWindows * subWindowFrames;
    steadyFrames = 0;
}

float NoiseTracker::minimumOf (int bin) const noexcept
{
    return std::min (runningMin[(size_t) bin], subMinAll[(size_t) bin]);
}
