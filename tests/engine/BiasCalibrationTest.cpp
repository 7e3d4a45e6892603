/*
 * Checks the noise bias factors and the frame counts that prepare() derives from sample rate and
 * quality mode. calibrateBias is first called directly, then its results are compared with what a
 * prepared engine holds, read through EngineProbe. The engine keeps a factor for both modes after
 * one prepare(), so a quality switch can select the other one.
 */
#include "engine/BiasCalibration.h"
#include "engine/EngineProbe.h"
#include "engine/SuppressionEngine.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    TEST (BiasCalibration, FactorsAt48kHz)
    {
        // The FFT orders must match the frame lengths passed below: 2^9 = 512 and 2^10 = 1024.
        const RealFft live (9), studio (10);
        const float liveBias = calibrateBias (live, 512, 128, 48000.0);
        const float studioBias = calibrateBias (studio, 1024, 256, 48000.0);

        EXPECT_NEAR (liveBias, 1.98f, 0.005f);
        EXPECT_NEAR (studioBias, 2.52f, 0.005f);

        // Deterministic: a second run gives the same bits.
        EXPECT_EQ (calibrateBias (live, 512, 128, 48000.0), liveBias);
        EXPECT_EQ (calibrateBias (studio, 1024, 256, 48000.0), studioBias);
    }

    TEST (BiasCalibration, PrepareUsesBothFactorsScaled)
    {
        SuppressionEngine engine;
        engine.prepare (48000.0, 2, QualityMode::Live);
        EngineProbe probe (engine);

        const RealFft live (9), studio (10);
        // Exact equality works because calibration is repeatable to the bit; the engine's value is
        // that result times 1.12.
        EXPECT_EQ (probe.liveBias(), calibrateBias (live, 512, 128, 48000.0) * 1.12f);
        EXPECT_EQ (probe.studioBias(), calibrateBias (studio, 1024, 256, 48000.0) * 1.12f);
        EXPECT_EQ (probe.bias(), probe.liveBias());

        engine.setQualityMode (QualityMode::Studio, false);
        EXPECT_EQ (probe.bias(), probe.studioBias());
    }

    TEST (BiasCalibration, FactorStaysWithinLimitsAtEveryRate)
    {
        for (double rate : { 44100.0, 96000.0, 192000.0 })
        {
            SuppressionEngine engine;
            engine.prepare (rate, 1, QualityMode::Live);
            EngineProbe probe (engine);

            for (float b : { probe.liveBias(), probe.studioBias() })
            {
                // The raw factor is expected within 1 to 6, so the scaled one lies within 1.12 to
                // 6.72.
                EXPECT_GE (b, 1.12f) << rate;
                EXPECT_LE (b, 6.0f * 1.12f) << rate;
            }
        }
    }

    struct SubWindowCase
    {
        double sampleRate;
        QualityMode mode;
        int frames;
    };

    class SubWindows : public ::testing::TestWithParam<SubWindowCase>
    {};

    TEST_P (SubWindows, SixSpanAboutOnePointTwoSeconds)
    {
        const auto c = GetParam();
        SuppressionEngine engine;
        engine.prepare (c.sampleRate, 2, c.mode);
        EngineProbe probe (engine);

        EXPECT_EQ (probe.subWindowFrames(), c.frames);
        EXPECT_EQ (probe.tracker().subWindowFrames, c.frames);
    }

    // At 48 kHz, 76 frames of 128 samples last 0.203 s and six of them 1.22 s; 38 frames of 256
    // samples last the same.
    INSTANTIATE_TEST_SUITE_P (Rates, SubWindows,
                              ::testing::Values (SubWindowCase { 48000.0, QualityMode::Live, 76 },
                                                 SubWindowCase { 48000.0, QualityMode::Studio, 38 },
                                                 SubWindowCase { 44100.0, QualityMode::Live, 69 },
                                                 SubWindowCase { 44100.0, QualityMode::Studio, 35 }));
}
