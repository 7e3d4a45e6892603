/*
 * Measures by simulation how far a tracked noise minimum falls below the true noise power, and
 * remembers the answer. calibratedBias looks the settings up in a map under a lock and, on a miss,
 * builds a transform and runs calibrateBias. That feeds generated noise hop by hop through a ring
 * buffer, window, transform and tracker, then averages the tracked minima. The generator starts
 * from the same state on each run, so the result depends on the arguments alone.
 */
#include "engine/BiasCalibration.h"
#include "engine/NoiseTracker.h"
#include "engine/RealFft.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

namespace
{
// 48-bit linear congruential generator with the drand48 constants; uniform on [-1, 1).
struct WhiteNoise
{
    // These products may wrap at 64 bits without harm: 2^48 divides 2^64, and the mask keeps only
    // the low 48 bits.
    static constexpr uint64_t a = 0x5DEECE66DULL, c = 11ULL, mask = (1ULL << 48) - 1;
    // Four steps at once: s[n + 4] = a^4 s[n] + c (a^3 + a^2 + a + 1), all mod 2^48.
    static constexpr uint64_t a4 = (a * a * a * a) & mask, c4 = (c * (a * a * a + a * a + a + 1)) & mask;

    uint64_t state = 1234;

    static float toSample (uint64_t s) noexcept
    {
        // Takes the upper 32 of the 48 bits, because the low bits of such a generator repeat after
        // short periods.
        const auto bits = (uint32_t) (s >> 16);
        // The largest values round up to 2^32 as floats; without the limit u would reach 1 and the
        // sample would leave the half-open range.
        const float u = std::min ((float) bits * (1.0f / 4294967296.0f), 0.99999988f);
        return 2.0f * u - 1.0f;
    }

    float next() noexcept
    {
        state = (state * a + c) & mask;
        return toSample (state);
    }

    // The next count values, the same as count calls of next(), in four interleaved chains
    // so that the multiplications do not wait on one another.
    void fill (float* out, int count) noexcept
    {
        int i = 0;

        if (count >= 4)
        {
            uint64_t s[4];
            s[0] = (state * a + c) & mask;

            for (int k = 1; k < 4; ++k)
                s[k] = (s[k - 1] * a + c) & mask;

            for (;; i += 4)
            {
                for (int k = 0; k < 4; ++k)
                    out[i + k] = toSample (s[k]);

                // The last value written becomes the state, so a later fill or next() continues
                // the same sequence.
                state = s[3];

                // Another block must fit whole: with count 10, blocks start at 0 and 4, and next()
                // supplies the last two values.
                if (i + 8 > count)
                    break;

                for (int k = 0; k < 4; ++k)
                    s[k] = (s[k] * a4 + c4) & mask;
            }

            i += 4;
        }

        for (; i < count; ++i)
            out[i] = next();
    }
};
}

int subWindowFramesFor (int hopLength, double sampleRate) noexcept
{
    const float hopSeconds = (float) hopLength / (float) sampleRate;
    // At 48 kHz with a hop of 256, six hops last 32 ms, and 1.2 / 0.032 = 37.5 rounds up to 38
    // frames.
    return std::max (2, (int) std::ceil (1.2f / (hopSeconds * 6.0f)));
}

float calibrateBias (const RealFft& fft, int frameLength, int hopLength, double sampleRate)
{
    const int L = frameLength;
    const float hopSeconds = (float) hopLength / (float) sampleRate;
    const int numFrames = (int) (6.0f / hopSeconds);
    // For L = 1024 the band is bins 128 to 255, well away from the DC and Nyquist bins, whose
    // power is distributed differently.
    const int firstBin = L / 8;
    const int bandBins = L / 4 - firstBin;

    std::vector<float> ring ((size_t) L, 0.0f), window ((size_t) L);
    AlignedFloats frame ((size_t) L), spectrum ((size_t) L + 2);
    std::vector<float> bandPower ((size_t) bandBins, 0.0f);

    for (int i = 0; i < L; ++i)
        window[(size_t) i] = std::sqrt (0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * (float) i / (float) L));

    NoiseTracker tracker;
    tracker.allocate (bandBins);
    tracker.configure (hopSeconds, subWindowFramesFor (hopLength, sampleRate));
    tracker.reset (bandBins);

    WhiteNoise noise;
    int writeIndex = 0;
    double total = 0.0;
    int64_t count = 0;
    const float invL = 1.0f / (float) L;

    for (int j = 0; j < numFrames; ++j)
    {
        // No per-sample modulo here or below: it cost more than the transforms.
        for (int done = 0; done < hopLength;)
        {
            const int run = std::min (hopLength - done, L - writeIndex);
            noise.fill (ring.data() + writeIndex, run);
            done += run;
            writeIndex = (writeIndex + run) % L;
        }

        float* x = frame.data();
        const float* X = spectrum.data();
        const float* r = ring.data();
        const float* w = window.data();
        const int tail = L - writeIndex; // the frame starts at the oldest sample and wraps once

        for (int i = 0; i < tail; ++i)
            x[i] = r[writeIndex + i] * w[i];

        for (int i = tail; i < L; ++i)
            x[i] = r[i - tail] * w[i];

        fft.forward (x, spectrum.data());

        for (int b = 0; b < bandBins; ++b)
        {
            const float re = X[2 * (firstBin + b)];
            const float im = X[2 * (firstBin + b) + 1];
            bandPower[(size_t) b] = (re * re + im * im) * invL;
        }

        tracker.trackMinima (bandPower.data(), bandBins);

        // Skips about the first two seconds: the ring starts as zeros, and those weak early frames
        // would pull the minima down.
        if (j > numFrames / 3)
        {
            const float* runMin = tracker.runningMin.data();
            const float* all = tracker.subMinAll.data();

            for (int b = 0; b < bandBins; ++b) // tracker.minimumOf (b), inline
                total += (double) std::min (runMin[b], all[b]);

            count += bandBins;
        }
    }

    // Uniform noise on [-1, 1) has variance 1/3 and the squared window averages 1/2, so the true
    // bin power is 1/6. A mean minimum of 0.08 gives a ratio of 0.48 and a bias of about 2.08.
    const double ratio = std::max (total / (double) std::max<int64_t> (count, 1) / (1.0 / 6.0), 0.001);
    return (float) std::clamp (1.0 / ratio, 1.0, 6.0);
}

float calibratedBias (int frameLength, int hopLength, double sampleRate)
{
    static std::mutex lock;
    static std::map<std::tuple<int, int, double>, float> cache;

    // Held through the calibration too, so simultaneous callers with the same key compute it once;
    // callers with other keys also wait.
    const std::lock_guard<std::mutex> guard (lock);
    const auto key = std::make_tuple (frameLength, hopLength, sampleRate);

    if (const auto found = cache.find (key); found != cache.end())
        return found->second;

    int order = 0;

    while ((1 << order) < frameLength)
        ++order;

    const float bias = calibrateBias (RealFft (order), frameLength, hopLength, sampleRate);
    cache.emplace (key, bias);
    return bias;
}
