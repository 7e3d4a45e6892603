/*
 * Checks how the engine cuts a stream into overlapping frames and puts it back together. Sizes
 * follow from sample rate and quality mode, and the output lags the input by one frame. Impulses
 * and tones sent through transparent settings make that delay visible, while noise with default
 * settings shows that results do not depend on how the host slices its blocks. The rest covers
 * channel counts, mode switches and calls to prepare() that must be ignored.
 */
#include "engine/EngineProbe.h"
#include "engine/SuppressionEngine.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
    struct SizeCase
    {
        double sampleRate;
        // The Studio frame size; Live runs with half of it at the same rate.
        int maxFrame;
    };

    class FrameSizes : public ::testing::TestWithParam<SizeCase>
    {};

    // In both modes the hop is a quarter of the frame and the bin count is half the frame plus
    // one. With maxFrame 1024, Live has 512, 128 and 257, and Studio has 1024, 256 and 513.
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

    // The limits are inclusive: 50000 Hz still uses 1024 and 100000 Hz still uses 2048, while one
    // hertz more doubles the frame.
    INSTANTIATE_TEST_SUITE_P (Rates, FrameSizes,
                              ::testing::Values (SizeCase { 44100.0, 1024 }, SizeCase { 48000.0, 1024 },
                                                 SizeCase { 50000.0, 1024 }, SizeCase { 50001.0, 2048 },
                                                 SizeCase { 96000.0, 2048 }, SizeCase { 100000.0, 2048 },
                                                 SizeCase { 100001.0, 4096 }, SizeCase { 192000.0, 4096 }));
}

#include "EngineTestSupport.h"

namespace
{
    using namespace enginetest;

    struct ImpulseCase
    {
        QualityMode mode;
        int position;
        int delay;
    };

    class Impulse : public ::testing::TestWithParam<ImpulseCase>
    {};

    // A unit impulse must come out once, at full height, one frame later. The largest magnitudes
    // before and after that sample are collected separately, so a failure tells pre-echo from
    // tail.
    TEST_P (Impulse, LeavesExactlyOneFrameLater)
    {
        const auto c = GetParam();
        SuppressionEngine engine;
        engine.prepare (48000.0, 2, c.mode);
        engine.params = transparentParams();

        std::vector<float> x (8192, 0.0f);
        x[(size_t) c.position] = 1.0f;
        const auto y = run (engine, { x, x }, 512);

        for (const auto& ch : y)
        {
            float earlier = 0.0f, later = 0.0f;

            for (int i = 0; i < (int) ch.size(); ++i)
                if (i < c.position + c.delay)
                    earlier = std::max (earlier, std::abs (ch[(size_t) i]));
                else if (i > c.position + c.delay)
                    later = std::max (later, std::abs (ch[(size_t) i]));

            EXPECT_NEAR (ch[(size_t) (c.position + c.delay)], 1.0f, 1.0e-5f);
            EXPECT_LT (earlier, 1.0e-6f);
            EXPECT_LT (later, 1.0e-6f);
        }
    }

    INSTANTIATE_TEST_SUITE_P (Modes, Impulse,
                              ::testing::Values (ImpulseCase { QualityMode::Live, 0, 512 },
                                                 ImpulseCase { QualityMode::Live, 300, 512 },
                                                 ImpulseCase { QualityMode::Studio, 0, 1024 },
                                                 ImpulseCase { QualityMode::Studio, 777, 1024 }));

    // Index 256 is the middle of the 512-sample frame and index 128 a quarter of it, where the
    // Hann value is 0.5 and its root 0.707.
    TEST (EngineFrame, WindowIsPeriodicSquareRootHann)
    {
        SuppressionEngine engine;
        engine.prepare (48000.0, 2, QualityMode::Live);
        EngineProbe probe (engine);
        const auto& w = probe.window();

        EXPECT_EQ (w[0], 0.0f);
        EXPECT_NEAR (w[256], 1.0f, 1.0e-7f);
        EXPECT_NEAR (w[128], std::sqrt (0.5f), 1.0e-6f);

        // Squared windows a quarter frame apart sum to 2 everywhere.
        for (int i = 0; i < 128; ++i)
        {
            float sum = 0.0f;

            // For i = 0 the four squares are 0, 0.5, 1 and 0.5. If the sum varied with i, the
            // overlapped frames would modulate the signal.
            for (int q = 0; q < 4; ++q)
                sum += w[(size_t) (i + 128 * q)] * w[(size_t) (i + 128 * q)];

            EXPECT_NEAR (sum, 2.0f, 1.0e-5f);
        }
    }

    // Input with voice-like content over noise, so every part of the engine is exercised.
    std::vector<std::vector<float>> testSignal (int numSamples)
    {
        // Different seeds keep the two channels from carrying the same noise.
        auto left = whiteNoise (numSamples, 0.01f, 7);
        auto right = whiteNoise (numSamples, 0.01f, 8);
        const auto tone = sine (numSamples, 0.3f, 440.0, 48000.0);

        // The tone fills the middle third, so the signal has a noise-only start, an onset and a
        // release. For 48000 samples that is 16000 to 31999.
        for (int i = numSamples / 3; i < 2 * numSamples / 3; ++i)
        {
            left[(size_t) i] += tone[(size_t) i];
            right[(size_t) i] += 0.5f * tone[(size_t) i];
        }

        return { left, right };
    }

    TEST (EngineFrame, OutputDoesNotDependOnBlockSize)
    {
        const auto input = testSignal (48000);

        for (auto mode : { QualityMode::Live, QualityMode::Studio })
        {
            SuppressionEngine reference;
            reference.prepare (48000.0, 2, mode);
            const auto expected = run (reference, input, 512);

            // Neither 1 nor 37 lines up with a hop, and 4096 holds many hops in one call. The
            // comparison is exact, so processing must be driven by the hop count and never by
            // block boundaries.
            for (int blockSize : { 1, 37, 4096 })
            {
                SuppressionEngine engine;
                engine.prepare (48000.0, 2, mode);
                EXPECT_EQ (run (engine, input, blockSize), expected) << "block size " << blockSize;
            }
        }
    }

    // The engine is prepared for two channels but handed one. The impulse at 10 arrives at 10 +
    // 512 = 522, and nothing of the undelayed input remains at 10.
    TEST (EngineFrame, MonoBufferProcessesOneChannel)
    {
        SuppressionEngine engine;
        engine.prepare (48000.0, 2, QualityMode::Live);
        engine.params = transparentParams();

        std::vector<float> x (2048, 0.0f);
        x[10] = 0.5f;
        const auto y = runMono (engine, x, 256);

        EXPECT_NEAR (y[522], 0.5f, 1.0e-5f);
        EXPECT_LT (std::abs (y[10]), 1.0e-6f);
    }

    TEST (EngineFrame, PreparedMonoLeavesSecondChannelUntouched)
    {
        SuppressionEngine engine;
        engine.prepare (48000.0, 1, QualityMode::Live);
        EngineProbe probe (engine);
        EXPECT_EQ (probe.preparedChannels(), 1);

        const auto input = testSignal (8192);
        const auto y = run (engine, input, 512);

        // The extra channel comes back bit for bit, which also means without the frame delay.
        EXPECT_EQ (y[1], input[1]);
        EXPECT_NE (y[0], input[0]);

        // Channel 0 matches a mono run of the same engine setup.
        SuppressionEngine mono;
        mono.prepare (48000.0, 1, QualityMode::Live);
        // Equality with the mono run shows that the second channel's content does not leak into
        // the analysis of the first.
        EXPECT_EQ (runMono (mono, input[0], 512), y[0]);
    }

    TEST (EngineFrame, ChannelsAboveTheProcessedCountAreUntouched)
    {
        SuppressionEngine engine;
        engine.prepare (48000.0, 2, QualityMode::Live);
        const auto input = testSignal (8192);
        // Here the engine is prepared for two channels and the last argument limits processing to
        // one, the reverse of the test above.
        const auto y = run (engine, input, 512, 1);

        EXPECT_EQ (y[1], input[1]);
        EXPECT_NE (y[0], input[0]);
    }

    TEST (EngineFrame, PrepareClampsTheChannelCount)
    {
        SuppressionEngine engine;
        EngineProbe probe (engine);
        engine.prepare (48000.0, 0, QualityMode::Live);
        EXPECT_EQ (probe.preparedChannels(), 1);
        engine.prepare (48000.0, 6, QualityMode::Live);
        EXPECT_EQ (probe.preparedChannels(), 2);
    }

    // Plays one tone, switches mode, then plays another. The differing frequencies make any
    // remainder of the old frames show up as an error, first in the 1024 silent samples and then
    // in the delayed copy.
    TEST (EngineFrame, QualitySwitchGivesOneNewFrameOfSilence)
    {
        SuppressionEngine engine;
        engine.prepare (48000.0, 2, QualityMode::Live);
        engine.params = transparentParams();

        const auto before = sine (4800, 0.5f, 1000.0, 48000.0);
        run (engine, { before, before }, 480);

        engine.setQualityMode (QualityMode::Studio, false);
        EXPECT_EQ (engine.frameSize(), 1024);

        const auto after = sine (4096, 0.5f, 700.0, 48000.0);
        const auto y = run (engine, { after, after }, 480)[0];

        for (int i = 0; i < 1024; ++i)
            ASSERT_LT (std::abs (y[(size_t) i]), 1.0e-6f) << i;

        for (int i = 1024; i < 4096; ++i)
            ASSERT_NEAR (y[(size_t) i], after[(size_t) (i - 1024)], 1.0e-5f) << i;
    }

    TEST (EngineFrame, UnforcedSwitchToTheSameModeKeepsState)
    {
        SuppressionEngine engine;
        engine.prepare (48000.0, 2, QualityMode::Live);
        engine.params = transparentParams();

        std::vector<float> x (1024, 0.0f);
        x[700] = 1.0f;
        run (engine, { x, x }, 256);
        engine.setQualityMode (QualityMode::Live, false); // no effect: the impulse still arrives
        std::vector<float> silence (1024, 0.0f);
        // The impulse at 700 is due at 700 + 512 = 1212, which is sample 188 of this second run. A
        // reset in between would have wiped it out.
        auto second = run (engine, { silence, silence }, 256)[0];

        EXPECT_NEAR (second[700 + 512 - 1024], 1.0f, 1.0e-5f);
    }
}

namespace
{
    using namespace enginetest;

    TEST (EngineFrame, InvalidSampleRateIsIgnored)
    {
        SuppressionEngine engine;
        engine.prepare (44100.0, 2, QualityMode::Live);

        for (double rate : { 0.0, -48000.0, std::nan (""), std::numeric_limits<double>::infinity() })
        {
            // The whole call must be dropped, not just the rate: the Studio mode passed along with
            // it may not take effect either.
            engine.prepare (rate, 1, QualityMode::Studio);
            EXPECT_EQ (engine.sampleRate(), 44100.0);
            EXPECT_EQ (engine.frameSize(), 512);
            EXPECT_EQ (engine.qualityMode(), QualityMode::Live);
        }

        engine.params = transparentParams();
        std::vector<float> x (2048, 0.0f);
        x[5] = 1.0f;
        // The engine still runs on its earlier setup, with the impulse at 5 leaving at 5 + 512 =
        // 517.
        EXPECT_NEAR (runMono (engine, x, 128)[517], 1.0f, 1.0e-5f);
    }

    // Without prepare() the audio passes bit for bit and undelayed, while the getters already
    // report 512 samples and 48 kHz.
    TEST (EngineFrame, ProcessBeforePrepareChangesNothing)
    {
        SuppressionEngine engine;
        const auto x = whiteNoise (1000, 0.5f, 1);
        EXPECT_EQ (run (engine, { x, x }, 500), (std::vector<std::vector<float>> { x, x }));
        EXPECT_EQ (engine.frameSize(), 512);
        EXPECT_EQ (engine.sampleRate(), 48000.0);
    }
}
