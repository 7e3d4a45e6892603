/*
 * Cuts a recording into half-overlapping windowed frames, sums each frame's spectral power in
 * sixteen logarithmic bands and judges from those levels whether speech is present. Two figures
 * decide it: how far the whole-frame level spreads, and what share of the band cells stands well
 * above the band's own quiet level. Either one reaching its threshold is enough. The recorder
 * collects the samples beforehand and drops whatever exceeds its capacity.
 */
#include "engine/VoiceCheck.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace voicecheck
{
namespace
{
// Works on its own copy because nth_element reorders the values. They must not be empty, or size()
// - 1 wraps. For 92 values and a share of 0.9, 0.9 * 91 = 81.9 picks index 82.
float percentile (std::vector<float> values, float share)
{
    const auto index = (size_t) std::clamp ((int) std::lround (share * (float) (values.size() - 1)), 0, (int) values.size() - 1);
    std::nth_element (values.begin(), values.begin() + (std::ptrdiff_t) index, values.end());
    return values[index];
}
} // namespace

Result analyse (const float* samples, int numSamples, double sampleRate)
{
    Result result;

    if (samples == nullptr || numSamples <= 0 || ! (sampleRate > 1000.0))
        return result;

    // Frames of about 40 ms (2048 samples at 48 kHz), half overlapping, Hann windowed.
    const auto order = juce::jlimit (8, 15, (int) std::lround (std::log2 (0.0427 * sampleRate)));
    const int n = 1 << order;
    const int hop = n / 2;
    // Samples left over after the last whole hop are ignored: 96000 samples at 48 kHz give 1 +
    // 93952 / 1024 = 92 frames.
    const int numFrames = numSamples >= n ? 1 + (numSamples - n) / hop : 0;

    if (numFrames < 8)
        return result;

    constexpr int numBands = 16;
    const auto top = std::min (8000.0, 0.45 * sampleRate);
    int bandStart[numBands + 1];

    for (int b = 0; b <= numBands; ++b)
    {
        const auto hz = 100.0 * std::pow (top / 100.0, (double) b / numBands);
        bandStart[b] = juce::jlimit (1, n / 2, (int) std::lround (hz * n / sampleRate));
    }

    juce::dsp::FFT fft (order);
    std::vector<float> window ((size_t) n), work ((size_t) (2 * n));

    for (int i = 0; i < n; ++i)
        window[(size_t) i] = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) i / (float) n);

    std::vector<float> levels ((size_t) numFrames);
    std::vector<std::vector<float>> bandDb (numBands, std::vector<float> ((size_t) numFrames));

    for (int f = 0; f < numFrames; ++f)
    {
        std::fill (work.begin(), work.end(), 0.0f);

        for (int i = 0; i < n; ++i)
            work[(size_t) i] = samples[f * hop + i] * window[(size_t) i];

        fft.performFrequencyOnlyForwardTransform (work.data(), true);

        double total = 0.0;

        for (int b = 0; b < numBands; ++b)
        {
            double band = 0.0;

            // Narrow low bands can have both edges rounded to the same bin; the max still gives
            // such a band one bin, where it would otherwise sit at the -200 dB floor.
            for (int k = bandStart[b]; k < std::max (bandStart[b + 1], bandStart[b] + 1); ++k)
                band += (double) work[(size_t) k] * (double) work[(size_t) k];

            total += band;
            bandDb[(size_t) b][(size_t) f] = (float) (10.0 * std::log10 (band + 1.0e-20));
        }

        levels[(size_t) f] = (float) (10.0 * std::log10 (total + 1.0e-20));
    }

    result.levelSpreadDb = percentile (levels, 0.9f) - percentile (levels, 0.1f);

    int risen = 0;

    for (const auto& band : bandDb)
    {
        const auto base = percentile (band, 0.2f);

        for (const auto v : band)
            if (v > base + 10.0f)
                ++risen;
    }

    // With 92 frames there are 1472 cells, so 118 risen ones reach the 0.08 threshold.
    result.riseShare = (float) risen / (float) (numBands * numFrames);
    result.voiceHeard = result.levelSpreadDb >= voiceLevelSpreadDb || result.riseShare >= voiceRiseShare;
    return result;
}

void Recorder::reset (int capacity)
{
    limit = (size_t) std::max (0, capacity);
    samples.clear();
    samples.reserve (limit);
}

void Recorder::append (const float* data, int count)
{
    // With a limit of 1000 and 900 samples held, a block of 256 adds only its first 100.
    const auto room = limit - std::min (limit, samples.size());
    const auto taken = std::min (room, (size_t) std::max (0, count));
    samples.insert (samples.end(), data, data + taken);
}
} // namespace voicecheck
