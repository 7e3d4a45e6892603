/*
 * Resamples a noise print from linearly spaced bins to 128 log-spaced points and back, so it can
 * move between grids of different bin widths.
 */
#include "engine/NoisePrint.h"

#include <algorithm>
#include <cmath>

namespace noiseprint
{
void toPoints (const float* print, int numBins, float binHz, Points& points) noexcept
{
    const float lastBin = (float) (numBins - 1);

    for (int i = 0; i < numPoints; ++i)
    {
        const float f = std::pow (1000.0f, ((float) i + 0.5f) / (float) numPoints) * 20.0f;
        // A point above the last bin takes that bin's value, and i1 stops there too.
        const float x = std::clamp (f / binHz, 0.0f, lastBin);
        const int i0 = (int) x;
        const int i1 = std::min (i0 + 1, numBins - 1);
        const float t = x - (float) i0;
        points[(size_t) i] = (1.0f - t) * print[i0] + t * print[i1];
    }
}

void toBins (const Points& points, int numBins, float binHz, float* print) noexcept
{
    for (int j = 0; j < numBins; ++j)
    {
        const float f = (float) j * binHz;
        // Inverts the spacing used in toPoints. Bin 0 is lifted to 1 Hz to keep the logarithm
        // finite, gives about -56 and clamps to point 0.
        const float x = std::clamp (std::log10 (std::max (f, 1.0f) / 20.0f) / 3.0f * (float) numPoints - 0.5f,
                                    0.0f, (float) (numPoints - 1));
        const int i0 = (int) x;
        const int i1 = std::min (i0 + 1, numPoints - 1);
        const float t = x - (float) i0;
        print[j] = t * points[(size_t) i1] + (1.0f - t) * points[(size_t) i0];
    }
}
}
