// Whatever arrives at the input, the output is finite and the engine suppresses normally again
// within seconds: non-finite and absurdly large samples are repaired (processed as silence) and
// counted; large but finite bursts leave the estimates only for the tracker's window.
#include "engine/EngineProbe.h"
#include "engine/SuppressionEngine.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    using namespace enginetest;

    constexpr double sampleRate = 48000.0;
    constexpr int rate = 48000;
    constexpr float inf = std::numeric_limits<float>::infinity();

    struct Burst
    {
        const char* name;
        float value;   // the burst alternates +value and -value
        int length;    // samples
        bool repaired; // counted and processed as silence
    };

    double rmsOf (const std::vector<float>& x, int start, int length)
    {
        double sum = 0.0;

        for (int i = start; i < start + length; ++i)
            sum += (double) x[(size_t) i] * x[(size_t) i];

        return std::sqrt (sum / length);
    }

    class HostileInput : public ::testing::TestWithParam<Burst>
    {};

    TEST_P (HostileInput, OutputStaysFiniteAndSuppressionReturnsWithinSeconds)
    {
        const auto burst = GetParam();

        for (const auto mode : { QualityMode::Live, QualityMode::Studio })
        {
            SuppressionEngine engine, reference;
            engine.prepare (sampleRate, 2, mode);
            reference.prepare (sampleRate, 2, mode);

            // Steady noise with a burst at 4 s, on one channel of two.
            const auto noise = whiteNoise (10 * rate, 0.01f, 5);
            auto left = noise;
            const int at = 4 * rate;

            for (int i = 0; i < burst.length; ++i)
                left[(size_t) (at + i)] = (i % 2 == 0 ? 1.0f : -1.0f) * burst.value;

            const auto out = run (engine, { left, noise }, 512);
            const auto expected = run (reference, { noise, noise }, 512);

            for (size_t c = 0; c < 2; ++c)
                for (size_t i = 0; i < out[c].size(); ++i)
                    ASSERT_TRUE (std::isfinite (out[c][i])) << burst.name << ", channel " << c << ", sample " << i;

            EXPECT_EQ (engine.repairedSamples.load(), burst.repaired ? burst.length : 0) << burst.name;
            EXPECT_TRUE (std::isfinite (engine.noiseRemovedDb.load()) && std::isfinite (engine.noiseGainDb.load()));
            EXPECT_LE (engine.inputPeak.load(), SuppressionEngine::maxInputMagnitude);

            // Three seconds after the burst the residual noise is what it is without one.
            const int from = at + 3 * rate;
            const double level = rmsOf (out[1], from, 2 * rate), levelWithout = rmsOf (expected[1], from, 2 * rate);
            EXPECT_NEAR (20.0 * std::log10 (level / levelWithout), 0.0, 1.0) << burst.name;
            EXPECT_LT (level, 0.5 * rmsOf (noise, from, 2 * rate)) << burst.name;
        }
    }

    INSTANTIATE_TEST_SUITE_P (Bursts, HostileInput, ::testing::Values (Burst { "NaN", std::numeric_limits<float>::quiet_NaN(), 10, true }, Burst { "Infinity", inf, 10, true }, Burst { "FloatMax", std::numeric_limits<float>::max(), 10, true }, Burst { "AboveTheBound", 1.0e20f, 480, true }, Burst { "JustAboveTheBound", 1000.5f, 100, true }, Burst { "AtTheBound", 1000.0f, 4800, false }, Burst { "FullScale", 1.0f, 24000, false }, Burst { "Denormal", 1.0e-40f, 24000, false }),
                              [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    // A counted repair is silence: the output equals that of the same input with zeros there.
    TEST (HostileInput, RepairedSamplesAreProcessedAsSilence)
    {
        SuppressionEngine a, b;
        a.prepare (sampleRate, 1, QualityMode::Live);
        b.prepare (sampleRate, 1, QualityMode::Live);
        auto noisy = whiteNoise (2 * rate, 0.01f, 9);
        auto zeroed = noisy;
        const int at[] = { 10, 5000, 60000 };
        const float values[] = { std::numeric_limits<float>::quiet_NaN(), -inf, 3.4e38f };

        for (int i = 0; i < 3; ++i)
        {
            noisy[(size_t) at[i]] = values[i];
            zeroed[(size_t) at[i]] = 0.0f;
        }

        EXPECT_EQ (runMono (a, noisy, 256), runMono (b, zeroed, 256));
        EXPECT_EQ (a.repairedSamples.load(), 3);
        EXPECT_EQ (b.repairedSamples.load(), 0);
    }
}
