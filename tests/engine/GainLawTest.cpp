/*
 * Checks how spectra become a gain per bin. Most tests drive GainLaw directly with invented power
 * and noise, recompute the expected value from the formula and compare raw gain, smoothed gain,
 * gate, mask or meter sums. The law carries state from frame to frame, so many tests first run it
 * for many frames until it settles and then change one thing. The later tests send audio through
 * the whole engine to check gate timing, the inactive range, the listen output and the level
 * measurement.
 */
#include "engine/EngineProbe.h"
#include "engine/GainLaw.h"
#include "engine/SuppressionEngine.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using namespace enginetest;

    constexpr int bins = 257; // 48 kHz, LIVE: 93.75 Hz per bin, hop 128
    // About 2.67 ms; the decay factors expected below are exp(-hopSec / time constant).
    constexpr float hopSec = 128.0f / 48000.0f;

    // Sensitivity scales the noise from -3 dB at 0 to +6 dB at 1, with no change at one third. The
    // square is returned because the spectra hold power.
    float noiseScaleSquared (const EngineParams& p)
    {
        const float u = std::pow (10.0f, (9.0f * p.sensitivity - 3.0f) / 20.0f);
        return u * u;
    }

    // GainLaw on the 48 kHz LIVE grid, driven with hand-made spectra.
    struct GainLawFixture : ::testing::Test
    {
        GainLawFixture()
        {
            // Storage is sized first, then the grid is set and the state cleared; process() is
            // called after all three.
            law.allocate (bins);
            law.configure (bins, 128, 48000.0);
            law.reset (bins);
        }

        // One frame with power = ratio * u^2 * noise in every bin (ratio per bin if given).
        void frame (float ratio, float hopEnergy, const std::vector<float>* ratios = nullptr)
        {
            // Including the sensitivity factor in the power cancels it inside the law, so ratio is
            // the SNR the gain rule sees. hopEnergy is independent of it and drives the gate's
            // level instead.
            const float u2 = noiseScaleSquared (params);

            for (int k = 0; k < bins; ++k)
                power[(size_t) k] = (ratios != nullptr ? (*ratios)[(size_t) k] : ratio) * u2 * noise[(size_t) k];

            law.process (power.data(), noise.data(), hopEnergy, params, sums);
        }

        float minMask() const { return *std::min_element (law.mask.begin(), law.mask.begin() + bins); }

        GainLaw law;
        EngineParams params;
        MeterSums sums;
        std::vector<float> power = std::vector<float> (bins, 0.0f);
        std::vector<float> noise = std::vector<float> (bins, 1.0e-6f);
    };

    // After a reset the previous-frame term counts as 1, and the current one is ratio - 1 = 9.
    // With smoothing 0, alpha is 0.9, so xi = 0.9 + 0.1 * 9 = 1.8 and the gain 1.8 / 2.8 = 0.643.
    TEST_F (GainLawFixture, WienerGainFollowsTheDecisionDirectedRule)
    {
        frame (10.0f, 1.0f);
        const float alpha = 0.9f + 0.08f * params.smoothing;
        const float xi = alpha + (1.0f - alpha) * 9.0f;
        EXPECT_NEAR (law.rawGainBins()[40], xi / (xi + 1.0f), 1.0e-5f);
        EXPECT_NEAR (law.prevSnr[40], 10.0f, 1.0e-4f);

        // The SNR carried to the next frame is capped.
        frame (1.0e9f, 1.0f);
        EXPECT_EQ (law.prevSnr[40], 1.0e6f);
    }

    // At a ratio of 1 the current term is zero and xi lives on the previous frame alone. With
    // smoothing 0 it runs 0.9, 0.20, 0.025 and then about 0.0006, which is raised to the floor of
    // 0.003.
    TEST_F (GainLawFixture, PriorSnrReachesItsFloorByTheFourthFrame)
    {
        // The lowest threshold turns the gate off, so the mask depends on the suppression gain
        // alone.
        params.thresholdDb = -80.0f;
        const float floorGain = 0.003f / (0.003f + 1.0f);

        for (int f = 1; f <= 3; ++f)
        {
            frame (1.0f, 1.0f);
            EXPECT_GT (law.rawGainBins()[100], floorGain) << "frame " << f;
        }

        frame (1.0f, 1.0f);
        EXPECT_EQ (law.rawGainBins()[100], floorGain);

        // The smoothed gain then falls by the release factor per frame until it meets the raw gain.
        const float release = std::exp (-hopSec / (0.008f + 0.045f * params.smoothing));

        for (int f = 0; f < 10; ++f)
        {
            const float before = law.smoothedGain[100];
            frame (1.0f, 1.0f);
            EXPECT_NEAR (law.smoothedGain[100], before * release, 1.0e-6f);
        }

        for (int f = 0; f < 200; ++f)
            frame (0.5f, 1.0f);

        // The expected floor rests on the default reduction of 18 dB, since the test does not set
        // one: 10^-0.9 = 0.126.
        const float o = std::pow (10.0f, -18.0f / 20.0f);
        EXPECT_GE (minMask(), o);
        // The raw gain never reaches zero, so the mask settles slightly above the floor: 0.874 *
        // 0.003 = 0.0026, inside the tolerance.
        EXPECT_NEAR (law.mask[100], o, 0.003f);
    }

    TEST_F (GainLawFixture, SmoothingKernelWidensWithFrequency)
    {
        params.thresholdDb = -80.0f;

        for (int f = 0; f < 100; ++f)
            frame (0.5f, 1.0f);

        // Bin 5 stands for all bins here, because they have received identical input so far.
        const float settled = law.smoothedGain[5];
        std::vector<float> ratios (bins, 0.5f);
        const int spikes[] = { 8, 32, 96 }; // 750 Hz, 3 kHz and 9 kHz: half-widths 1, 2 and 3

        for (int k : spikes)
            ratios[(size_t) k] = 1.0e4f;

        // One frame is enough to see the kernel, since a rising gain is taken over at once and
        // only a falling one is slowed down.
        frame (0.0f, 1.0f, &ratios);

        for (int s = 0; s < 3; ++s)
        {
            const int k0 = spikes[s];
            const int halfWidth = s + 1;

            for (int d = -5; d <= 5; ++d)
            {
                const float g = law.smoothedGain[(size_t) (k0 + d)];

                if (std::abs (d) <= halfWidth)
                    EXPECT_GT (g, settled + 0.01f) << k0 << " " << d;
                else
                    EXPECT_NEAR (g, settled, 1.0e-6f) << k0 << " " << d;
            }

            // Centre: the raw gain pulled towards the triangular average by the smoothing amount.
            const float raw = law.rawGainBins()[k0], other = law.rawGainBins()[k0 + 10];
            // The weights fall linearly from the centre. For half-width 2 they are 1, 2, 3, 2, 1,
            // so the centre has 3 of 9 and the neighbours share 6.
            const float centreWeight = (float) (halfWidth + 1), total = centreWeight * centreWeight;
            const float average = (centreWeight * raw + (total - centreWeight) * other) / total;
            const float amount = 0.35f + 0.5f * params.smoothing;
            EXPECT_NEAR (law.smoothedGain[(size_t) k0], raw + amount * (average - raw), 1.0e-5f);
        }
    }

    class FloorCases : public GainLawFixture, public ::testing::WithParamInterface<float>
    {};

    TEST_P (FloorCases, NoBinFallsBelowTheReduction)
    {
        params.reductionDb = GetParam();
        // With breaths kept, a closed gate could stay above the full reduction and the floor might
        // not be reached.
        params.keepBreaths = false;
        // The reduction is capped at 60 dB, so the 80 dB case bottoms out at 0.001.
        const float o = std::pow (10.0f, -std::min (GetParam(), 60.0f) / 20.0f);
        juce::Random random (11);
        float lowest = 1.0f;

        for (int f = 0; f < 2000; ++f)
        {
            std::vector<float> ratios (bins);

            // Stretches of 150 frames alternate between power well below the noise and power up to
            // 30 times above it.
            for (auto& r : ratios)
                r = random.nextFloat() * (f % 300 < 150 ? 0.5f : 30.0f);

            // Loud and silent stretches open and close the gate.
            frame (0.0f, f % 1000 < 300 ? 128.0f * 0.01f : 0.0f, &ratios);
            lowest = std::min (lowest, minMask());
            // The small relative margin allows for float rounding in the mask.
            ASSERT_GE (minMask(), o * (1.0f - 1.0e-6f)) << "frame " << f;
        }

        EXPECT_NEAR (lowest, o, 0.02f * o + 1.0e-4f); // the floor is actually reached
    }

    INSTANTIATE_TEST_SUITE_P (Reductions, FloorCases, ::testing::Values (6.0f, 18.0f, 40.0f, 80.0f));

    TEST_F (GainLawFixture, LowestThresholdSwitchesTheGateOff)
    {
        params.thresholdDb = -80.0f;
        const float o = std::pow (10.0f, -18.0f / 20.0f);

        for (int f = 0; f < 300; ++f)
        {
            frame (0.5f, 0.0f);
            ASSERT_EQ (law.gateGain, 1.0f);
            ASSERT_TRUE (law.gateOpen);

            // With the gate out of the way, the smoothed gain is mapped from 0..1 onto o..1, so a
            // gain of zero gives the floor and not silence.
            for (int k = 0; k < bins; ++k)
                ASSERT_EQ (law.mask[(size_t) k], std::min (1.0f, o + (1.0f - o) * std::min (law.smoothedGain[(size_t) k], 1.0f)));
        }

        // Just above the bottom of the range the same silence closes the gate.
        params.thresholdDb = -79.0f;
        frame (0.5f, 0.0f);
        EXPECT_FALSE (law.gateOpen);
    }

    TEST_F (GainLawFixture, ClosedGateKeepsBreathsAtTheBreathLevel)
    {
        params.thresholdDb = -40.0f;

        for (int f = 0; f < 600; ++f)
            frame (100.0f, 0.0f); // 20 dB above the noise, level far below the threshold

        EXPECT_FALSE (law.gateOpen);
        EXPECT_GT (law.frameSnrDb, 6.0f);
        // At the default breath level a fifth of the 18 dB remains: 3.6 dB, and 3.6 / 20 = 0.18 in
        // the exponent.
        EXPECT_NEAR (law.gateGain, std::pow (10.0f, -0.18f), 1.0e-3f);
        EXPECT_NEAR (law.gateGain, 0.66f, 0.005f);

        params.keepBreaths = false;

        for (int f = 0; f < 600; ++f)
            frame (100.0f, 0.0f);

        // Without the breath rule the same frames get the full 18 dB.
        EXPECT_NEAR (law.gateGain, std::pow (10.0f, -0.9f), 1.0e-3f);
    }

    TEST_F (GainLawFixture, MeterSumsCoverSixtyHertzToSixteenKilohertz)
    {
        params.reductionDb = 0.0f;
        frame (1.0f, 1.0f);

        // Bins 1..170 (93.75 .. 15937.5 Hz) with noise 1e-6 each.
        EXPECT_NEAR (sums.noise, 170.0f * 1.0e-6f, 1.0e-9f);
        // At 0 dB reduction the mask is exactly 1, so masked and plain sums must agree to the bit.
        EXPECT_EQ (sums.maskedNoise, sums.noise);
        EXPECT_EQ (sums.maskedPower, sums.power);
    }

    TEST_F (GainLawFixture, HalfWidthTwoStartsAtFifteenHundredHertz)
    {
        params.thresholdDb = -80.0f;

        for (int f = 0; f < 100; ++f)
            frame (0.5f, 1.0f);

        const float settled = law.smoothedGain[5];
        std::vector<float> ratios (bins, 0.5f);
        // The spike sits two bins above bin 16, which picks it up because the wider kernel already
        // applies at exactly 1500 Hz.
        ratios[18] = 1.0e4f; // 1687.5 Hz
        frame (0.0f, 1.0f, &ratios);

        // Bin 16 sits exactly at 1500 Hz and reaches two bins out; bin 15 (1406.25 Hz) only one.
        EXPECT_GT (law.smoothedGain[16], settled + 0.01f);
        EXPECT_NEAR (law.smoothedGain[15], settled, 1.0e-6f);
    }

    // At the edges the index is clamped instead of the weights being rescaled, so the divisor
    // stays the same as in the middle of the spectrum.
    TEST_F (GainLawFixture, KernelCountsTheEdgeBinsAgain)
    {
        params.thresholdDb = -80.0f;

        for (int f = 0; f < 100; ++f)
            frame (0.5f, 1.0f);

        std::vector<float> ratios (bins, 0.5f);
        ratios[0] = ratios[bins - 1] = 1.0e4f;
        frame (0.0f, 1.0f, &ratios);

        const float amount = 0.35f + 0.5f * params.smoothing;
        const float other = law.rawGainBins()[10];

        // Bin 0 (half-width 1): the missing neighbour below is bin 0 itself, weights 1 + 2 for it.
        const float low = law.rawGainBins()[0];
        EXPECT_NEAR (law.smoothedGain[0], low + amount * ((3.0f * low + other) / 4.0f - low), 1.0e-6f);

        // The last bin (24 kHz, half-width 3): it stands in for its three missing neighbours above.
        const float high = law.rawGainBins()[bins - 1];
        // For half-width 3 the weights are 1, 2, 3, 4, 3, 2, 1. The last bin takes its own 4 plus
        // 3 + 2 + 1 from above, which is 10 of 16, and the bins below take 6.
        EXPECT_NEAR (law.smoothedGain[(size_t) bins - 1], high + amount * ((10.0f * high + 6.0f * other) / 16.0f - high), 1.0e-6f);
    }

    TEST_F (GainLawFixture, LevelIsTheHopMeanSmoothedOverTwelveMilliseconds)
    {
        // About 0.80 per hop, and the level starts from zero, so the first frame reads about -7.0
        // dB and the second about -4.5 dB.
        const float decay = std::exp (-hopSec / 0.012f);

        frame (1.0f, 128.0f); // a hop whose squared samples average 1
        EXPECT_NEAR (law.frameLevelDb, 10.0f * std::log10 (1.0f - decay), 1.0e-4f);

        frame (1.0f, 128.0f);
        EXPECT_NEAR (law.frameLevelDb, 10.0f * std::log10 (1.0f - decay * decay), 1.0e-4f);
    }

    struct BreathCase
    {
        // targetDb is where the gate gain settles while closed.
        float reductionDb, snrDb, targetDb;
    };

    class BreathTargets : public GainLawFixture, public ::testing::WithParamInterface<BreathCase>
    {};

    TEST_P (BreathTargets, ClosedGateTarget)
    {
        const auto c = GetParam();
        params.thresholdDb = -40.0f;
        params.reductionDb = c.reductionDb;
        params.breathLevel = 0.8f;
        // Dividing by the sensitivity factor undoes the one in frame(): the frame SNR is measured
        // against the unscaled noise, unlike the gain rule.
        const float ratio = std::pow (10.0f, c.snrDb / 10.0f) / noiseScaleSquared (params);

        // 600 frames are 1.6 s, long enough for the gate gain to settle on its target.
        for (int f = 0; f < 600; ++f)
            frame (ratio, 0.0f); // level far below the threshold

        ASSERT_FALSE (law.gateOpen);
        EXPECT_NEAR (law.frameSnrDb, c.snrDb, 1.0e-3f);
        EXPECT_NEAR (law.gateGain, std::pow (10.0f, c.targetDb / 20.0f), 1.0e-5f);
    }

    // Above 6 dB of SNR a breath keeps (1 - breath) of the reduction, taken unclamped; else the floor.
    INSTANTIATE_TEST_SUITE_P (Cases, BreathTargets,
                              ::testing::Values (BreathCase { 18.0f, 7.0f, -3.6f }, BreathCase { 18.0f, 5.0f, -18.0f },
                                                 BreathCase { 80.0f, 20.0f, -16.0f }, BreathCase { 80.0f, 5.0f, -60.0f }));

    // 64 kHz, LIVE: 62.5 Hz per bin, so 8000 and 16000 Hz fall exactly on bins 128 and 256.
    struct WideGridFixture : ::testing::Test
    {
        static constexpr int wideBins = 513;

        WideGridFixture()
        {
            law.allocate (wideBins);
            law.configure (wideBins, 256, 64000.0);
            law.reset (wideBins);
        }

        GainLaw law;
        EngineParams params;
        MeterSums sums;
        std::vector<float> power = std::vector<float> (wideBins, 1.0e-6f);
        std::vector<float> noise = std::vector<float> (wideBins, 1.0e-6f);
    };

    // Bins outside the band get a million times the usual power, so including one would swamp the
    // result. Removing the power of the end bins proves they are counted: leaving one out would
    // change 125/127 to 125/126.
    TEST_F (WideGridFixture, FrameSnrBandIsOneHundredHertzToEightKilohertz)
    {
        power[1] = power[129] = 1.0f; // 62.5 Hz and 8062.5 Hz: outside
        power[2] = power[128] = 0.0f; // 125 Hz and 8000 Hz: the band's end bins
        law.process (power.data(), noise.data(), 1.0f, params, sums);

        // 127 bins in the band, two of them without power.
        EXPECT_NEAR (law.frameSnrDb, 10.0f * std::log10 (125.0f / 127.0f), 1.0e-3f);
    }

    TEST_F (WideGridFixture, MeterBandIsSixtyHertzToSixteenKilohertz)
    {
        noise[0] = noise[257] = 1.0f; // 0 Hz and 16062.5 Hz: outside
        power[0] = power[257] = 1.0f;

        params.reductionDb = 0.0f;
        law.process (power.data(), noise.data(), 1.0f, params, sums);
        EXPECT_NEAR (sums.noise, 256.0f * 1.0e-6f, 1.0e-8f); // bins 1 (62.5 Hz) to 256 (16000 Hz)
        EXPECT_NEAR (sums.power, 256.0f * 1.0e-6f, 1.0e-8f);

        // Active: the masked sums weigh each bin of the same band by its squared mask.
        params.reductionDb = 18.0f;

        // Raising every third bin makes the mask differ across the band, so a sum weighted by one
        // common gain would not pass.
        for (int k = 0; k < wideBins; k += 3)
            power[(size_t) k] = 50.0e-6f;

        law.process (power.data(), noise.data(), 1.0f, params, sums);
        double maskedPower = 0.0, maskedNoise = 0.0;

        for (int k = 1; k <= 256; ++k)
        {
            const double m2 = (double) law.mask[(size_t) k] * law.mask[(size_t) k];
            maskedPower += m2 * power[(size_t) k];
            maskedNoise += m2 * noise[(size_t) k];
        }

        EXPECT_NEAR (sums.maskedPower, maskedPower, 1.0e-4 * maskedPower);
        EXPECT_NEAR (sums.maskedNoise, maskedNoise, 1.0e-4 * maskedNoise);
        // Confirms that the mask really reduced something, since an all-ones mask would satisfy
        // the two checks above.
        EXPECT_LT (sums.maskedNoise, 0.9f * sums.noise);
    }

    //==============================================================================
    // Through the engine.

    TEST (GainLawInEngine, GateClosesOnTheTwentyThirdFrameBelowAndReopensAtOnce)
    {
        SuppressionEngine engine;
        engine.prepare (48000.0, 2, QualityMode::Live);
        EngineProbe probe (engine);
        juce::AudioBuffer<float> buffer (2, 128);
        // One full period per hop gives every hop the same energy, so the level does not ripple.
        const auto tone = sine (128, 0.1f, 375.0, 48000.0); // whole periods per hop
        const std::vector<float> silence (128, 0.0f);
        // The gate closes 3 dB below the threshold and opens at the threshold, so a level hovering
        // in between does not toggle it.
        const float closeLevel = engine.params.thresholdDb - 3.0f;

        for (int f = 0; f < 200; ++f)
            processBlock (engine, buffer, tone.data(), 128);

        ASSERT_TRUE (probe.gateOpen());
        int framesBelow = 0, closedAt = -1;

        for (int f = 0; f < 200 && closedAt < 0; ++f)
        {
            processBlock (engine, buffer, silence.data(), 128);

            // The smoothed level takes some frames to sink after the tone stops, so counting
            // starts where it is really below. 23 frames of 2.67 ms are about 61 ms.
            if (probe.frameLevelDb() < closeLevel)
                ++framesBelow;

            if (! probe.gateOpen())
                closedAt = framesBelow;
        }

        EXPECT_EQ (closedAt, 23);

        // The gate gain falls towards the floor with the release time constant.
        const float o = std::pow (10.0f, -18.0f / 20.0f);
        const float release = std::exp (-hopSec / (0.05f + 0.2f * 0.35f));

        for (int f = 0; f < 5; ++f)
        {
            const float before = probe.gateGain();
            processBlock (engine, buffer, silence.data(), 128);
            // The distance to the floor shrinks by the same factor each frame, about 0.978 for the
            // 0.12 s constant.
            EXPECT_NEAR (probe.gateGain() - o, release * (before - o), 1.0e-5f);
        }

        // One loud frame is enough to open the gate, and its gain jumps to 1 without a ramp.
        processBlock (engine, buffer, tone.data(), 128);
        EXPECT_GT (probe.frameLevelDb(), engine.params.thresholdDb);
        EXPECT_TRUE (probe.gateOpen());
        EXPECT_EQ (probe.gateGain(), 1.0f);
    }

    std::vector<std::vector<float>> noisyVoice()
    {
        auto x = whiteNoise (24000, 0.02f, 21);
        const auto tone = sine (24000, 0.2f, 600.0, 48000.0);

        // The first quarter second is noise alone; the tone then joins it.
        for (size_t i = 12000; i < x.size(); ++i)
            x[i] += tone[i];

        return { x, x };
    }

    std::vector<std::vector<float>> renderWith (EngineParams p)
    {
        // A fresh engine per call means no state carries over, so two renders can be compared bit
        // for bit.
        SuppressionEngine engine;
        engine.prepare (48000.0, 2, QualityMode::Live);
        engine.params = p;
        return run (engine, noisyVoice(), 512);
    }

    // The limit is inclusive: 0.05 dB renders like the reference and 0.06 dB does not. While
    // inactive, listen changes nothing either.
    TEST (GainLawInEngine, ReductionAtOrBelowFiveHundredthsOfADecibelIsInactive)
    {
        auto p = transparentParams();
        const auto reference = renderWith (p);

        p.reductionDb = 0.05f;
        EXPECT_EQ (renderWith (p), reference);

        p.listen = true;
        EXPECT_EQ (renderWith (p), reference);

        p.listen = false;
        p.reductionDb = 0.06f;
        EXPECT_NE (renderWith (p), reference);
    }

    TEST (GainLawInEngine, ListenGivesTheRemovedPart)
    {
        auto p = EngineParams();
        // The hum cut would alter the signal itself, and the two renders would no longer add up to
        // the input.
        p.humCut = false;
        const auto voice = renderWith (p);
        p.listen = true;
        const auto removed = renderWith (p);
        const auto input = noisyVoice();

        float removedEnergy = 0.0f;

        for (int c = 0; c < 2; ++c)
            for (size_t i = 512; i < input[0].size(); ++i)
            {
                ASSERT_NEAR (voice[(size_t) c][i] + removed[(size_t) c][i], input[(size_t) c][i - 512], 1.0e-5f) << i;
                removedEnergy += removed[(size_t) c][i] * removed[(size_t) c][i];
            }

        // Rules out the trivial case in which nothing was removed and the sum holds by itself.
        EXPECT_GT (removedEnergy, 1.0f);
    }
}

namespace
{
    using namespace enginetest;

    struct LevelCase
    {
        int channels;
        // Has no effect with one channel.
        bool secondSilent;
        float levelDb;
    };

    class InputLevel : public ::testing::TestWithParam<LevelCase>
    {};

    // The level is the mean over channels of the squared input: a full-scale sine reads -3 dB.
    TEST_P (InputLevel, IsThePowerMeanOverChannels)
    {
        const auto c = GetParam();
        SuppressionEngine engine;
        engine.prepare (48000.0, c.channels, QualityMode::Live);
        EngineProbe probe (engine);
        const auto tone = sine (48000, 1.0f, 375.0, 48000.0); // whole periods per hop
        std::vector<std::vector<float>> input { tone };

        if (c.channels == 2)
            input.push_back (c.secondSilent ? std::vector<float> (tone.size(), 0.0f) : tone);

        // One second is long against the 12 ms level smoothing, so the reading has settled.
        run (engine, input, 512);
        EXPECT_NEAR (probe.frameLevelDb(), c.levelDb, 0.01f);
    }

    // A full-scale sine has a mean square of 0.5, or -3.01 dB. A silent second channel halves the
    // mean to 0.25, or -6.02 dB, while two equal channels read the same as one.
    INSTANTIATE_TEST_SUITE_P (Layouts, InputLevel,
                              ::testing::Values (LevelCase { 1, false, -3.01f }, LevelCase { 2, false, -3.01f },
                                                 LevelCase { 2, true, -6.02f }));
}
