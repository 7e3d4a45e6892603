// The adaptive tracker across digital silence: a muted input or a stream that starts silent must
// not leave the noise estimate at zero once sound arrives.
#include "engine/EngineProbe.h"
#include "engine/SuppressionEngine.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
    using namespace enginetest;

    constexpr double sampleRate = 48000.0;
    constexpr float amplitude = 0.02f; // uniform noise: variance a^2 / 3, so a^2 / 6 in every bin

    // Median of the estimate over bins 10..200, in dB relative to the true noise power per bin.
    float estimateRelativeToNoiseDb (SuppressionEngine& engine)
    {
        const EngineProbe probe (engine);
        std::vector<float> values (probe.autoNoise().begin() + 10, probe.autoNoise().begin() + 201);
        std::nth_element (values.begin(), values.begin() + (long) values.size() / 2, values.end());
        const auto median = values[values.size() / 2];
        return 10.0f * std::log10 (std::max (median, 1.0e-30f) / (amplitude * amplitude / 6.0f));
    }

    std::vector<float> silence (double seconds) { return std::vector<float> ((size_t) (seconds * sampleRate), 0.0f); }
    std::vector<float> noise (double seconds, juce::int64 seed) { return whiteNoise ((int) (seconds * sampleRate), amplitude, seed); }

    TEST (TrackerSilence, StartingSilentThenNoiseGivesTheNoiseEstimate)
    {
        SuppressionEngine engine;
        engine.prepare (sampleRate, 1, QualityMode::Live);

        runMono (engine, silence (2.0), 512);
        runMono (engine, noise (6.0, 11), 512);

        // The tracker's estimate sits near the noise power (bias calibrated to the mean, times 1.12).
        EXPECT_NEAR (estimateRelativeToNoiseDb (engine), 0.5f, 2.0f);
        EXPECT_GT (engine.noiseRemovedDb.load(), 3.0f);
    }

    TEST (TrackerSilence, AfterAMutedStretchTheEstimateFindsTheNoiseAgain)
    {
        SuppressionEngine engine;
        engine.prepare (sampleRate, 1, QualityMode::Live);

        runMono (engine, noise (4.0, 12), 512);
        EXPECT_NEAR (estimateRelativeToNoiseDb (engine), 0.5f, 2.0f);

        runMono (engine, silence (3.0), 512);
        const EngineProbe probe (engine);
        EXPECT_GT (*std::min_element (probe.autoNoise().begin(), probe.autoNoise().begin() + probe.numBins()), 0.0f);

        runMono (engine, noise (4.0, 13), 512);
        EXPECT_NEAR (estimateRelativeToNoiseDb (engine), 0.5f, 2.0f);
        EXPECT_GT (engine.noiseRemovedDb.load(), 3.0f);
    }

    TEST (TrackerSilence, ADropoutOfAFewBlocksLeavesTheEstimateWhereItWas)
    {
        // A live stream that drops a few blocks (an xrun delivers zeros) must not send AUTO back
        // to its start: the reduction right after the dropout stays what it was before. The hum
        // cut is off so that the dropout reaches the frames as exact zeros (its tail would not).
        SuppressionEngine engine;
        engine.prepare (sampleRate, 1, QualityMode::Live);
        engine.params.humCut = false;

        runMono (engine, noise (5.0, 15), 512);
        const auto before = estimateRelativeToNoiseDb (engine);
        const auto removedBefore = engine.noiseRemovedDb.load();
        ASSERT_GT (removedBefore, 3.0f);

        runMono (engine, silence (0.05), 512);
        runMono (engine, noise (0.3, 16), 512);

        EXPECT_NEAR (estimateRelativeToNoiseDb (engine), before, 1.0f);
        EXPECT_NEAR (engine.noiseRemovedDb.load(), removedBefore, 1.5f);
    }

    TEST (TrackerSilence, WithAPrintSilenceHoldsTheSeededEstimate)
    {
        SuppressionEngine engine;
        engine.prepare (sampleRate, 1, QualityMode::Live);

        engine.requestLearn();
        runMono (engine, noise (2.5, 14), 512);
        ASSERT_TRUE (engine.hasPrint());

        runMono (engine, silence (2.0), 512);
        const EngineProbe probe (engine);

        for (int k = 0; k < probe.numBins(); ++k)
            ASSERT_EQ (probe.autoNoise()[(size_t) k], probe.noisePrint()[(size_t) k]) << "bin " << k;
    }

    TEST (TrackerSilence, SilenceStillPassesSilence)
    {
        SuppressionEngine engine;
        engine.prepare (sampleRate, 2, QualityMode::Studio);

        const auto out = run (engine, { silence (1.0), silence (1.0) }, 256);

        for (const auto& channel : out)
            EXPECT_TRUE (std::all_of (channel.begin(), channel.end(), [] (float x) { return x == 0.0f; }));
    }
}
