/*
 * Checks a high-pass filter with its corner at 75 Hz, first alone and then inside the engine.
 * update() has to come first, since it sets the coefficients for a sample rate; process() then
 * runs samples through two second-order sections in series per channel, whose states carry over
 * from call to call until clearStates(). The response worked out from the stored coefficients is
 * held against Butterworth figures and then serves as the reference for a measured sine. The
 * engine tests look at the output or read the filtered input back from the display ring.
 */
#include "engine/HumCut.h"
#include "engine/SuppressionEngine.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>

namespace
{
    using namespace enginetest;

    // Magnitude in dB of the two-section cascade of one channel, from its stored coefficients.
    double responseDb (const HumCut& h, double hz, double sampleRate, int channel)
    {
        // z is the delay of one sample, e^(-jw), so the polynomials below rise in powers of it,
        // with the leading denominator coefficient already normalised to 1.
        const auto z = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * hz / sampleRate);
        std::complex<double> total (1.0, 0.0);

        for (int s = 0; s < 2; ++s)
        {
            // Sections lie channel by channel: channel 0 uses 0 and 1, channel 1 uses 2 and 3.
            const auto& c = h.sections[2 * channel + s];
            total *= ((double) c.b0 + (double) c.b1 * z + (double) c.b2 * z * z)
                     / (1.0 + (double) c.a1 * z + (double) c.a2 * z * z);
        }

        return 20.0 * std::log10 (std::abs (total));
    }

    struct ResponseCase
    {
        double hz, db;
    };

    class HumCutResponse : public ::testing::TestWithParam<ResponseCase>
    {};

    // The figures follow from -10 log10 (1 + (75 / f)^8): at 37.5 Hz that is 1 + 256, or -24.1 dB,
    // and at 75 Hz 1 + 1, or -3.0 dB.
    TEST_P (HumCutResponse, MatchesFourthOrderButterworthAt48kHz)
    {
        const auto c = GetParam();
        HumCut h;
        h.update (48000.0);

        for (int channel = 0; channel < 2; ++channel)
            EXPECT_NEAR (responseDb (h, c.hz, 48000.0, channel), c.db, 0.05) << c.hz << " Hz";
    }

    // At 50 Hz the cascade gives 10 log10 (1 + 1.5^8) = 14.25 dB of attenuation.
    INSTANTIATE_TEST_SUITE_P (Figures, HumCutResponse,
                              ::testing::Values (ResponseCase { 75.0, -3.0 }, ResponseCase { 60.0, -8.4 },
                                                 ResponseCase { 50.0, -14.25 }, ResponseCase { 37.5, -24.1 },
                                                 ResponseCase { 100.0, -0.41 }, ResponseCase { 150.0, -0.017 }));

    TEST (HumCut, CoefficientsAt48kHz)
    {
        HumCut h;
        h.update (48000.0);
        // Each row is b0, a1, a2 of one section. Unity gain at half the sample rate ties them
        // together as b0 = (1 - a1 + a2) / 4: (1 + 1.981927 + 0.982023) / 4 = 0.990988.
        const float expected[2][3] = { { 0.990988f, -1.981927f, 0.982023f }, { 0.996233f, -1.992418f, 0.992514f } };

        for (int s = 0; s < HumCut::numSections; ++s)
        {
            const auto& c = h.sections[s];
            const auto* e = expected[s % 2];
            EXPECT_NEAR (c.b0, e[0], 1.0e-6f);
            // Exact equality can be asked for because doubling a float does not round. The
            // numerator is thus b0 (1 - z)^2, which is zero for a constant input; exactCascade()
            // relies on this by using b0 alone.
            EXPECT_EQ (c.b1, -2.0f * c.b0);
            EXPECT_EQ (c.b2, c.b0);
            EXPECT_NEAR (c.a1, e[1], 1.0e-6f);
            EXPECT_NEAR (c.a2, e[2], 1.0e-6f);
            EXPECT_EQ (c.s1, 0.0f);
            EXPECT_EQ (c.s2, 0.0f);
        }
    }

    TEST (HumCut, FilteredSineMatchesTheDesignedResponse)
    {
        HumCut h;
        h.update (48000.0);

        for (double hz : { 50.0, 100.0, 1000.0 })
        {
            // Without this the tail of the previous frequency would run into the next measurement.
            h.clearStates();
            const auto x = sine (96000, 1.0f, hz, 48000.0);
            double re = 0.0, im = 0.0;

            // Amplitude by projection over the last second (a whole number of periods).
            for (size_t i = 0; i < x.size(); ++i)
            {
                const float y = h.process (0, x[i]);

                if (i >= 48000)
                {
                    const double phase = 2.0 * juce::MathConstants<double>::pi * hz * (double) i / 48000.0;
                    re += y * std::sin (phase);
                    im += y * std::cos (phase);
                }
            }

            // Over N samples the sine and cosine sums come to N / 2 times the two components of
            // the amplitude, hence 2 / N with N = 48000. Taking both makes the result independent
            // of the phase shift in the filter.
            const double amplitude = 2.0 * std::sqrt (re * re + im * im) / 48000.0;
            EXPECT_NEAR (20.0 * std::log10 (amplitude), responseDb (h, hz, 48000.0, 0), 0.01) << hz << " Hz";
        }
    }

    TEST (HumCut, DirectCurrentDecaysToExactlyZero)
    {
        HumCut h;
        h.update (48000.0);
        // Holds the last index with any output, so a value that reappears late in the run fails
        // the test too; staying at -1 would mean the filter passed nothing at all.
        int lastNonZero = -1;

        for (int i = 0; i < 96000; ++i)
            if (h.process (0, 0.5f) != 0.0f)
                lastNonZero = i;

        // Silent from well within half a second on, through the remaining 1.5 s.
        EXPECT_GT (lastNonZero, 0);
        EXPECT_LT (lastNonZero, 24000);
    }

    TEST (HumCut, DirectCurrentThroughTheEngineEndsInExactSilence)
    {
        SuppressionEngine engine;
        engine.prepare (48000.0, 2, QualityMode::Live);
        const std::vector<float> dc (48000, 0.25f);
        const auto y = run (engine, { dc, dc }, 512);

        for (const auto& ch : y)
            for (size_t i = 24000; i < ch.size(); ++i)
                ASSERT_EQ (ch[i], 0.0f) << i;
    }

    // The display input carries channel 0 as written to the input ring.
    std::vector<float> ringInput (SuppressionEngine& engine, const std::vector<float>& x)
    {
        runMono (engine, x, 256);
        std::vector<float> in (x.size()), out (x.size());
        // The result is cut to the number of samples actually read, so a ring that came up short
        // shows as a size mismatch in the callers.
        const int count = engine.readDisplaySamples (in.data(), out.data(), (int) x.size());
        in.resize ((size_t) count);
        return in;
    }

    TEST (HumCut, SwitchedOffTheInputReachesTheRingUnchanged)
    {
        SuppressionEngine engine;
        engine.prepare (48000.0, 1, QualityMode::Live);
        engine.params.humCut = false;
        const auto x = whiteNoise (4096, 0.5f, 3);

        const auto in = ringInput (engine, x);
        ASSERT_EQ (in.size(), x.size());
        EXPECT_EQ (in, x);
    }

    TEST (HumCut, SwitchedOnTheRingHoldsTheFilteredInput)
    {
        SuppressionEngine engine;
        engine.prepare (48000.0, 1, QualityMode::Live);
        // humCut is left untouched here, so the test also relies on the filter being on by
        // default.
        const auto x = whiteNoise (4096, 0.5f, 3);
        const auto in = ringInput (engine, x);

        HumCut h;
        h.update (48000.0);
        auto expected = x;
        // One call over all 4096 samples must equal the engine's blocks of 256 bit for bit, so the
        // way a signal is split may not affect the result.
        h.process (0, expected.data(), (int) expected.size());
        EXPECT_EQ (in, expected);
    }

    // The two sections in long double from their float coefficients: the filter they describe.
    std::vector<long double> exactCascade (const HumCut& h, const std::vector<float>& x)
    {
        std::vector<long double> v (x.begin(), x.end());

        for (int s = 0; s < 2; ++s)
        {
            const auto& c = h.sections[s];
            long double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

            for (auto& value : v)
            {
                const long double y = (long double) c.b0 * (value - 2 * x1 + x2) - (long double) c.a1 * y1 - (long double) c.a2 * y2;
                x2 = x1;
                x1 = value;
                y2 = y1;
                y1 = y;
                // Written back in place, so the second section takes the output of the first as
                // its input.
                value = y;
            }
        }

        return v;
    }

    class HumCutRates : public ::testing::TestWithParam<double>
    {};

    // Four samples at a time, sample by sample, and the exact filter agree to the float output's
    // rounding (single precision sections were off by 7e-5 at 48 kHz and 4e-4 at 192 kHz here).
    TEST_P (HumCutRates, FourAtATimeIsTheExactFilterWithinRounding)
    {
        const double rate = GetParam();
        auto x = whiteNoise (96000, 0.5f, 11);
        const auto hum = sine (96000, 0.4f, 40.0, rate);

        for (size_t i = 0; i < x.size(); ++i)
            x[i] += hum[i];

        // Two filters, because each process() call advances the states and the same signal has to
        // pass through both from rest.
        HumCut blocks, samples;
        blocks.update (rate);
        samples.update (rate);
        const auto exact = exactCascade (blocks, x);
        auto y = x;

        // 96000 is 750 times 128, so the last block ends exactly at the end of the data.
        for (size_t start = 0; start < y.size(); start += 128)
            blocks.process (0, y.data() + start, 128);

        double worst = 0.0, worstAgainstSamples = 0.0;

        for (size_t i = 0; i < x.size(); ++i)
        {
            worst = std::max (worst, (double) std::abs ((long double) y[i] - exact[i]));
            worstAgainstSamples = std::max (worstAgainstSamples, (double) std::abs (y[i] - samples.process (0, x[i])));
        }

        EXPECT_LT (worst, 6.0e-8) << rate; // half a float step at 0.5..1 is 3e-8
        // Between 0.5 and 1 neighbouring floats are 5.96e-8 apart, so the two paths may differ by
        // one step there.
        EXPECT_LE (worstAgainstSamples, 6.0e-8) << rate;
    }

    INSTANTIATE_TEST_SUITE_P (Rates, HumCutRates, ::testing::Values (44100.0, 48000.0, 96000.0, 192000.0));

    TEST (HumCut, ResetClearsEveryState)
    {
        SuppressionEngine engine;
        engine.prepare (48000.0, 2, QualityMode::Live);
        const auto x = whiteNoise (1024, 0.5f, 4);
        run (engine, { x, x }, 100);
        engine.reset();

        // After the reset the filter starts from rest again: same ring input as a fresh engine.
        SuppressionEngine fresh;
        fresh.prepare (48000.0, 2, QualityMode::Live);
        // Reads out what the first run left in the ring, so that the comparison below sees new
        // samples alone.
        std::vector<float> drain (40000), drainOut (40000);
        engine.readDisplaySamples (drain.data(), drainOut.data(), 40000);
        EXPECT_EQ (ringInput (engine, x), ringInput (fresh, x));
    }
}
