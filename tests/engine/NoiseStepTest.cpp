// AUTO against a steady noise that steps up: a fan switched on, an interface unmuted, a take that
// starts in a quiet room. Every frame after the step looks like speech against the old estimate,
// yet the noise must be removed within seconds, with and without a learned print.
#include "engine/SuppressionEngine.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace
{
    using namespace enginetest;

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 480;

    struct NoiseStep
    {
        std::optional<float> beforeDb; // white noise RMS in dBFS, or digital zeros
        float afterDb;
        QualityMode mode;
        bool learnBefore; // learn a print from the quiet level first
    };

    std::vector<float> gaussianNoise (int numSamples, std::optional<float> db, juce::int64 seed)
    {
        std::vector<float> v ((size_t) numSamples, 0.0f);

        if (! db)
            return v;

        // Sum of four uniforms on [-a, a) (variance 4 a^2 / 3): close enough to Gaussian.
        const float amplitude = std::pow (10.0f, *db / 20.0f) * std::sqrt (3.0f / 4.0f);
        const auto a = whiteNoise (numSamples, amplitude, seed), b = whiteNoise (numSamples, amplitude, seed + 1);
        const auto c = whiteNoise (numSamples, amplitude, seed + 2), d = whiteNoise (numSamples, amplitude, seed + 3);

        for (size_t i = 0; i < v.size(); ++i)
            v[i] = a[i] + b[i] + c[i] + d[i];

        return v;
    }

    float removedDb (const std::vector<float>& in, const std::vector<float>& out, int start, int length, int latency)
    {
        double pin = 0.0, pout = 0.0;

        for (int i = start; i < start + length; ++i)
        {
            pin += (double) in[(size_t) i] * in[(size_t) i];
            pout += (double) out[(size_t) (i + latency)] * out[(size_t) (i + latency)];
        }

        return (float) (10.0 * std::log10 (pin / std::max (pout, 1.0e-30)));
    }

    class NoiseStepTest : public ::testing::TestWithParam<NoiseStep>
    {};

    TEST_P (NoiseStepTest, AtLeastTwelveDecibelsRemovedFromFiveSecondsAfterTheStep)
    {
        const auto& step = GetParam();
        SuppressionEngine engine;
        engine.prepare (sampleRate, 1, step.mode);

        const int rate = (int) sampleRate;
        const int stepAt = 12 * rate;
        auto input = gaussianNoise (stepAt, step.beforeDb, 21);
        const auto after = gaussianNoise (21 * rate, step.afterDb, 41);
        input.insert (input.end(), after.begin(), after.end());
        input.resize (input.size() + (size_t) engine.frameSize(), 0.0f);

        if (step.learnBefore)
            engine.requestLearn();

        const auto output = runMono (engine, input, blockSize);

        if (step.learnBefore)
        {
            ASSERT_TRUE (engine.hasPrint());
        }

        for (const int seconds : { 5, 10, 20 })
            EXPECT_GE (removedDb (input, output, stepAt + seconds * rate, rate / 2, engine.frameSize()), 12.0f)
                << seconds << " s after the step";
    }

    INSTANTIATE_TEST_SUITE_P (Steps, NoiseStepTest, ::testing::Values (NoiseStep { -80.0f, -40.0f, QualityMode::Live, false }, NoiseStep { -80.0f, -40.0f, QualityMode::Studio, true }, NoiseStep { -100.0f, -60.0f, QualityMode::Live, true }, NoiseStep { -120.0f, -60.0f, QualityMode::Studio, false }, NoiseStep { std::nullopt, -60.0f, QualityMode::Live, false }));
}
