#include "engine/EngineProbe.h"
#include "engine/SuppressionEngine.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    struct SizeCase
    {
        double sampleRate;
        int maxFrame;
    };

    class FrameSizes : public ::testing::TestWithParam<SizeCase> {};

    TEST_P (FrameSizes, DerivedFromTheSampleRate)
    {
        const auto c = GetParam();
        SuppressionEngine engine;
        engine.prepare (c.sampleRate, 2, QualityMode::Live);
        EngineProbe probe (engine);

        EXPECT_EQ (probe.maxFrameSize(), c.maxFrame);
        EXPECT_EQ (engine.frameSize(), c.maxFrame / 2);
        EXPECT_EQ (probe.hopSize(), c.maxFrame / 8);
        EXPECT_EQ (probe.numBins(), c.maxFrame / 4 + 1);
        EXPECT_EQ (engine.sampleRate(), c.sampleRate);

        engine.setQualityMode (QualityMode::Studio, false);
        EXPECT_EQ (engine.qualityMode(), QualityMode::Studio);
        EXPECT_EQ (engine.frameSize(), c.maxFrame);
        EXPECT_EQ (probe.hopSize(), c.maxFrame / 4);
        EXPECT_EQ (probe.numBins(), c.maxFrame / 2 + 1);
    }

    INSTANTIATE_TEST_SUITE_P (Rates, FrameSizes,
                              ::testing::Values (SizeCase { 44100.0, 1024 }, SizeCase { 48000.0, 1024 },
                                                 SizeCase { 50000.0, 1024 }, SizeCase { 50001.0, 2048 },
                                                 SizeCase { 96000.0, 2048 }, SizeCase { 100000.0, 2048 },
                                                 SizeCase { 100001.0, 4096 }, SizeCase { 192000.0, 4096 }));
}
