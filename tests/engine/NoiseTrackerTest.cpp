#include "engine/NoiseTracker.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
    constexpr int bins = 8;
    constexpr float hopSec = 128.0f / 48000.0f;
    constexpr int subWindow = 76;
    constexpr float bias = 2.2f;

    struct TrackerFixture : ::testing::Test
    {
        TrackerFixture()
        {
            tracker.allocate (bins);
            tracker.configure (hopSec, subWindow);
            tracker.reset (bins);
        }

        void frame (float value, float previousSnrDb)
        {
            std::vector<float> p (bins, value);
            tracker.trackMinima (p.data(), bins);
            tracker.updateEstimate (bins, bias, previousSnrDb);
        }

        NoiseTracker tracker;
    };

    TEST_F (TrackerFixture, StartValuesAfterReset)
    {
        EXPECT_EQ (tracker.autoNoise[3], 1.0e-9f);
        EXPECT_EQ (tracker.runningMin[3], 1.0e9f);
        EXPECT_EQ (tracker.subMin[5][3], 1.0e9f);
        EXPECT_EQ (tracker.smoothed[3], 0.0f);
        EXPECT_EQ (tracker.framesSinceReset, 0);
    }

    TEST_F (TrackerFixture, EstimateIsBiasTimesSmallestSmoothedPowerSinceReset)
    {
        juce::Random random (5);
        const float beta = std::exp (-hopSec / 0.04f);
        std::vector<float> smoothed (bins), smallest (bins, 1.0e30f);

        for (int f = 0; f < 6 * subWindow; ++f)
        {
            std::vector<float> p (bins);

            for (int k = 0; k < bins; ++k)
            {
                p[(size_t) k] = 1.0e-6f * (0.2f + random.nextFloat()) * (f < 100 ? 10.0f : 1.0f);
                smoothed[(size_t) k] = f == 0 ? p[(size_t) k] : (1.0f - beta) * p[(size_t) k] + beta * smoothed[(size_t) k];
                smallest[(size_t) k] = std::min (smallest[(size_t) k], smoothed[(size_t) k]);
            }

            tracker.trackMinima (p.data(), bins);
            tracker.updateEstimate (bins, bias, 30.0f); // speech: no limit before the window has filled

            for (int k = 0; k < bins; ++k)
            {
                ASSERT_NEAR (tracker.smoothed[(size_t) k], smoothed[(size_t) k], 1.0e-12f) << f;
                ASSERT_NEAR (tracker.autoNoise[(size_t) k], bias * smallest[(size_t) k], 1.0e-12f) << f;
            }
        }
    }

    TEST_F (TrackerFixture, OldMinimaLeaveTheWindow)
    {
        for (int f = 0; f < 50; ++f)
            frame (1.0e-8f, 0.0f);

        // The window reaches back between 6 V and 7 V frames.
        for (int f = 0; f < 9 * subWindow; ++f)
            frame (1.0e-6f, 0.0f);

        EXPECT_NEAR (tracker.autoNoise[0], bias * 1.0e-6f, 1.0e-3f * bias * 1.0e-6f);
    }

    // Speech-like power over a noise floor: 200 ms bursts 30 times the floor, then 400 ms of floor.
    float speechOver (float floor, int frame)
    {
        const int period = (int) std::lround (0.6f / hopSec);
        return (frame % period) < (int) std::lround (0.2f / hopSec) ? 30.0f * floor : floor;
    }

    TEST_F (TrackerFixture, RiseIsLimitedToOneDecibelPerSecondWithSpeechAfterSeeding)
    {
        const std::vector<float> print (bins, 1.0e-6f);
        tracker.seed (print.data(), bins, bias);
        EXPECT_EQ (tracker.autoNoise[0], 1.0e-6f);
        EXPECT_EQ (tracker.framesSinceReset, 6 * subWindow);

        // The noise floor steps up by 6 dB while speech is present.
        const float r = std::pow (10.0f, hopSec / 10.0f);
        const float stepped = 4.0f * 1.0e-6f / bias; // its smoothed power before the bias
        int risingFrames = 0;

        for (int f = 0; f < 4000; ++f)
        {
            const float before = tracker.autoNoise[0];
            frame (speechOver (stepped, f), 20.0f);
            const float after = tracker.autoNoise[0];
            ASSERT_LE (after, before * r * 1.000001f) << f;

            if (after > before)
            {
                ++risingFrames;
                ASSERT_EQ (after, std::min (before * r, bias * tracker.minimumOf (0))) << f;
            }
        }

        // Six decibels at one decibel per second of audio, then it holds the new minimum.
        EXPECT_NEAR ((float) risingFrames * hopSec, 6.02f, 0.02f);
        EXPECT_NEAR (tracker.autoNoise[0], bias * stepped, 2.0e-3f * bias * stepped);
    }

    // Frames above the speech SNR that are steady are the noise itself having risen: after the
    // steady time the estimate follows the minimum at once, however large the step.
    TEST_F (TrackerFixture, SteadyRiseDuringSpeechSnrIsFollowedAfterTheSteadyTime)
    {
        const std::vector<float> print (bins, 1.0e-6f);
        const int steadyFrames = (int) std::ceil (NoiseTracker::steadySeconds / hopSec);
        const float r = std::pow (10.0f, hopSec / 10.0f);

        for (const float stepDb : { 6.0f, 40.0f, 60.0f })
        {
            tracker.reset (bins);
            tracker.seed (print.data(), bins, bias);
            const float stepped = std::pow (10.0f, stepDb / 10.0f) * 1.0e-6f / bias;
            const int twoSeconds = (int) (2.0f / hopSec);
            int jumpedAt = -1;

            for (int f = 0; f < twoSeconds; ++f)
            {
                const float before = tracker.autoNoise[0];
                frame (stepped, 20.0f);

                if (jumpedAt < 0 && tracker.autoNoise[0] > before * r * 1.000001f)
                    jumpedAt = f;
            }

            // Not at once (the steady time has to pass, and the old minima have to leave the
            // window first when the step is larger than the steady ratio), but within two seconds.
            ASSERT_GE (jumpedAt, 0) << stepDb;
            EXPECT_GE (jumpedAt + 1, steadyFrames) << stepDb;
            EXPECT_NEAR (tracker.autoNoise[0], bias * stepped, 0.01f * bias * stepped) << stepDb;
        }
    }

    // Speech whose dips are shorter than the steady time keeps the rise limit for as long as it lasts.
    TEST_F (TrackerFixture, UnsteadySpeechWithoutPausesKeepsTheRiseLimit)
    {
        const std::vector<float> print (bins, 1.0e-6f);
        tracker.seed (print.data(), bins, bias);
        const float r = std::pow (10.0f, hopSec / 10.0f);

        // Bursts of 200 ms, dips of 400 ms at 8 times the seeded minimum: never quiet, never steady for long.
        const float low = 8.0f * 1.0e-6f / bias;

        for (int f = 0; f < 4000; ++f)
        {
            const float before = tracker.autoNoise[0];
            frame (speechOver (low, f), 20.0f);
            ASSERT_LE (tracker.autoNoise[0], before * r * 1.000001f) << f;
        }
    }

    TEST_F (TrackerFixture, RiseIsFreeWithoutSpeechAndFallsAreImmediate)
    {
        const std::vector<float> print (bins, 1.0e-6f);
        tracker.seed (print.data(), bins, bias);

        // Falls follow the minimum at once.
        for (int f = 0; f < 60; ++f)
        {
            frame (1.0e-8f, 20.0f);
            ASSERT_EQ (tracker.autoNoise[2], bias * tracker.minimumOf (2));
        }

        EXPECT_LT (tracker.autoNoise[2], 1.0e-6f * 0.1f);

        // Without speech (SNR at most 8 dB) the estimate is the minimum in every frame.
        for (int f = 0; f < 9 * subWindow; ++f)
        {
            frame (1.0e-5f, 8.0f);
            ASSERT_EQ (tracker.autoNoise[2], bias * tracker.minimumOf (2));
        }

        EXPECT_NEAR (tracker.autoNoise[2], bias * 1.0e-5f, 1.0e-3f * bias * 1.0e-5f);
    }

    TEST_F (TrackerFixture, SubWindowsRotateEveryVFrames)
    {
        for (int f = 0; f < subWindow - 1; ++f)
            frame (1.0e-6f, 0.0f);

        EXPECT_EQ (tracker.subWindowIndex, 0);
        frame (1.0e-6f, 0.0f);
        EXPECT_EQ (tracker.subWindowIndex, 1);
        EXPECT_EQ (tracker.framesInSubWindow, 0);
        EXPECT_NEAR (tracker.subMin[0][0], 1.0e-6f, 1.0e-12f);
        EXPECT_EQ (tracker.runningMin[0], tracker.smoothed[0]);

        for (int f = 0; f < 5 * subWindow; ++f)
            frame (1.0e-6f, 0.0f);

        EXPECT_EQ (tracker.subWindowIndex, 0);
    }
}

namespace
{
    TEST_F (TrackerFixture, FrameCountStopsShortOfOverflow)
    {
        tracker.framesSinceReset = std::numeric_limits<int>::max() - 1;

        for (int f = 0; f < 3; ++f)
            frame (1.0e-6f, 20.0f);

        EXPECT_EQ (tracker.framesSinceReset, std::numeric_limits<int>::max());
        EXPECT_GT (tracker.autoNoise[0], 0.0f);
    }
}
