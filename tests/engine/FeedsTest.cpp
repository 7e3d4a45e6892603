/*
 * Checks what the engine hands to a display: block peaks, a FIFO of input and output samples,
 * smoothed noise meters and a noise spectrum. Peaks are renewed per block, the FIFO fills in
 * chunks of 256 samples, and meters and spectrum advance per frame. The tests therefore choose
 * block lengths that complete a known number of hops, 128 samples each in Live. The spectrum is
 * guarded by a lock that neither side waits for.
 */
#include "engine/EngineProbe.h"
#include "engine/SuppressionEngine.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using namespace enginetest;

    struct FeedsFixture : ::testing::Test
    {
        FeedsFixture() { engine.prepare (48000.0, 2, QualityMode::Live); }

        // After the call, buffer holds the processed audio, which the FIFO test further down reads
        // back as the expected output.
        void block (const std::vector<float>& x) { processBlock (engine, buffer, x.data(), (int) x.size()); }
        void silence (int numSamples) { block (std::vector<float> ((size_t) numSamples, 0.0f)); }

        int drain()
        {
            // Larger than the 32512 samples the FIFO can hold in whole chunks, so one call empties
            // it.
            std::vector<float> in (40000), out (40000);
            return engine.readDisplaySamples (in.data(), out.data(), 40000);
        }

        SuppressionEngine engine;
        juce::AudioBuffer<float> buffer { 2, 512 };
    };

    // The peak is a magnitude, so -1.0 at sample 3 reads 1.0. With the 512-sample delay the same
    // impulse shows in the output peak one block later, when the input peak has already dropped to
    // 0: nothing is held between blocks.
    TEST_F (FeedsFixture, PeaksPerBlock)
    {
        engine.params = transparentParams();
        std::vector<float> x (512, 0.0f);
        x[3] = -1.0f;
        x[7] = 0.25f;
        block (x);
        EXPECT_EQ (engine.inputPeak.load(), 1.0f);
        EXPECT_LT (engine.outputPeak.load(), 1.0e-6f); // still inside the frame delay

        silence (512);
        EXPECT_EQ (engine.inputPeak.load(), 0.0f);
        EXPECT_NEAR (engine.outputPeak.load(), 1.0f, 1.0e-5f);

        silence (512);
        EXPECT_LT (engine.outputPeak.load(), 1.0e-6f);
    }

    // A constant is 0 Hz content, so filtering ahead of the meter would be expected to shift the
    // second block's peak away from exactly 0.5.
    TEST_F (FeedsFixture, InputPeakIsTakenBeforeTheHumCut)
    {
        block (std::vector<float> (512, 0.5f));
        block (std::vector<float> (512, 0.5f));
        EXPECT_EQ (engine.inputPeak.load(), 0.5f);
    }

    // With 32767 usable places, 127 chunks take 32512 and leave 255, one short of another chunk.
    // The next chunk is then dropped whole instead of being cut.
    TEST_F (FeedsFixture, FifoHoldsOneHundredTwentySevenChunks)
    {
        engine.params.humCut = false;

        for (int c = 0; c < 127; ++c)
            block (whiteNoise (256, 0.1f, c));

        EXPECT_EQ (EngineProbe (engine).displaySamplesReady(), 127 * 256);

        block (whiteNoise (256, 0.1f, 500)); // dropped whole
        EXPECT_EQ (EngineProbe (engine).displaySamplesReady(), 127 * 256);
        EXPECT_EQ (drain(), 127 * 256);

        // Flow resumes with the next whole chunk; a partial chunk waits for its remainder.
        const auto next = whiteNoise (512, 0.1f, 501);
        // 300 samples complete one chunk and leave 44 waiting; the remaining 212 bring those to
        // 256, the second chunk.
        block ({ next.begin(), next.begin() + 300 });
        EXPECT_EQ (EngineProbe (engine).displaySamplesReady(), 256);
        block ({ next.begin() + 300, next.end() });
        EXPECT_EQ (EngineProbe (engine).displaySamplesReady(), 512);

        std::vector<float> in (512), out (512);
        ASSERT_EQ (engine.readDisplaySamples (in.data(), out.data(), 200), 200);
        EXPECT_TRUE (std::equal (in.begin(), in.begin() + 200, next.begin()));
        // A read returns what is there when asked for more: 512 - 200 = 312.
        ASSERT_EQ (engine.readDisplaySamples (in.data(), out.data(), 512), 312);
        EXPECT_TRUE (std::equal (in.begin(), in.begin() + 312, next.begin() + 200));
        EXPECT_EQ (engine.readDisplaySamples (in.data(), out.data(), 512), 0);
        EXPECT_EQ (engine.readDisplaySamples (in.data(), out.data(), 0), 0);
    }

    TEST_F (FeedsFixture, ChunkIsTakenWhenExactlyItsSizeIsFree)
    {
        for (int c = 0; c < 127; ++c)
            block (whiteNoise (256, 0.1f, c));

        // One sample read leaves 32768 - 32511 - 1 = 256 places free: just enough.
        float in = 0.0f, out = 0.0f;
        ASSERT_EQ (engine.readDisplaySamples (&in, &out, 1), 1);
        block (whiteNoise (256, 0.1f, 600));
        // That makes 32767 samples, the most the FIFO can hold.
        EXPECT_EQ (EngineProbe (engine).displaySamplesReady(), 127 * 256 - 1 + 256);
    }

    // Input and output are paired by their place in the block, so the output stream still lags the
    // input by the frame delay.
    TEST_F (FeedsFixture, FifoCarriesChannelZeroOutputAlongsideItsInput)
    {
        engine.params = transparentParams();
        const auto x = whiteNoise (4096, 0.3f, 9);
        std::vector<float> expectedOutput;

        for (int start = 0; start < 4096; start += 512)
        {
            block ({ x.begin() + start, x.begin() + start + 512 });
            expectedOutput.insert (expectedOutput.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
        }

        // Wrap the FIFO's regions more than once so both copies take two parts.
        std::vector<float> in (4096), out (4096);
        int total = 0;

        while (total < 4096)
        {
            const int got = engine.readDisplaySamples (in.data() + total, out.data() + total, 1000);
            // Ends the test if the FIFO runs dry early; without it the loop would spin forever.
            ASSERT_GT (got, 0);
            total += got;
        }

        EXPECT_EQ (in, x);
        EXPECT_EQ (out, expectedOutput);
    }

    TEST_F (FeedsFixture, NoiseRemovedFollowsTheSuppressionByPointSevenPerFrame)
    {
        // Noise of amplitude 0.003 is at about -50 dB, below the -40 dB threshold, so the gate
        // closes. With breaths off the closed gate goes down to the full reduction.
        engine.params.reductionDb = 10.0f;
        engine.params.thresholdDb = -40.0f;
        engine.params.keepBreaths = false;
        engine.params.smoothing = 0.0f;

        for (int f = 0; f < 750; ++f)
            block (whiteNoise (128, 0.003f, f));

        // Closed gate: every bin at the floor, 10 dB removed.
        EXPECT_NEAR (engine.noiseRemovedDb.load(), 10.0f, 0.05f);
        EXPECT_NEAR (engine.noiseGainDb.load(), -10.0f, 0.05f);

        engine.params.reductionDb = 0.0f; // inactive: both targets are 0 dB

        // One 128-sample block is one frame, so each pass applies one smoothing step. Starting
        // near 10 dB, ten steps of 0.7 leave about 0.28 dB, just under the final limit of 0.3.
        for (int f = 1; f <= 10; ++f)
        {
            const float removed = engine.noiseRemovedDb.load(), gain = engine.noiseGainDb.load();
            block (whiteNoise (128, 0.003f, 1000 + f));
            EXPECT_NEAR (engine.noiseRemovedDb.load(), 0.7f * removed, 1.0e-5f);
            EXPECT_NEAR (engine.noiseGainDb.load(), 0.85f * gain, 1.0e-5f);
        }

        EXPECT_LT (engine.noiseRemovedDb.load(), 0.3f);
    }

    TEST_F (FeedsFixture, MetersFollowTheFullReduction)
    {
        engine.params.reductionDb = 40.0f;
        engine.params.thresholdDb = -40.0f;
        engine.params.keepBreaths = false;
        engine.params.smoothing = 0.0f;

        for (int f = 0; f < 750; ++f)
            block (whiteNoise (128, 0.003f, f));

        // Closed gate: every bin at the floor of 0.01, so 40 dB removed and 40 dB off the noise.
        EXPECT_NEAR (engine.noiseRemovedDb.load(), 40.0f, 0.05f);
        EXPECT_NEAR (engine.noiseGainDb.load(), -40.0f, 0.05f);
    }

    struct RefreshCase
    {
        QualityMode mode;
        int hop, bins;
        // Sample rate over frame size: 48000 / 512 = 93.75 and 48000 / 1024 = 46.875.
        float binHz;
    };

    class SpectrumRefresh : public ::testing::TestWithParam<RefreshCase>
    {};

    TEST_P (SpectrumRefresh, EverySecondFrame)
    {
        const auto c = GetParam();
        SuppressionEngine engine;
        engine.prepare (48000.0, 2, c.mode);
        // With auto mode off and a flat print loaded, the noise estimate is a constant 1e-6, so
        // the published spectrum can be predicted.
        engine.params.autoMode = false;

        noiseprint::Points print;
        print.fill (1.0e-6f);
        engine.loadPrint (print);
        juce::AudioBuffer<float> buffer (2, c.hop);
        std::vector<float> dest;
        // 2049 bins belong to the largest frame, 4096 / 2 + 1, so no mode or rate needs more room.
        dest.reserve (2049);
        const auto* storage = dest.data();
        int updates = 0;

        for (int f = 1; f <= 20; ++f)
        {
            std::vector<float> x ((size_t) c.hop, 0.0f);
            processBlock (engine, buffer, x.data(), c.hop);
            int bins = 0;
            float binHz = 0.0f;
            const bool taken = engine.takeNoiseSpectrum (dest, bins, binHz);
            ASSERT_EQ (taken, f % 2 == 0) << "frame " << f;

            if (taken)
            {
                ++updates;
                EXPECT_EQ (bins, c.bins);
                EXPECT_EQ (binHz, c.binHz);
                // Each update moves the spectrum a fifth of the way to the print: 0.2e-6 after the
                // first, 0.36e-6 after the second.
                EXPECT_NEAR (dest[10], 1.0e-6f * (1.0f - std::pow (0.8f, (float) updates)), 1.0e-11f);
                EXPECT_FALSE (engine.takeNoiseSpectrum (dest, bins, binHz)); // taken once
            }
        }

        EXPECT_EQ (dest.data(), storage); // reserved storage is reused, never reallocated
        EXPECT_EQ (dest.size(), (size_t) c.bins);
    }

    INSTANTIATE_TEST_SUITE_P (Modes, SpectrumRefresh,
                              ::testing::Values (RefreshCase { QualityMode::Live, 128, 257, 93.75f },
                                                 RefreshCase { QualityMode::Studio, 256, 513, 46.875f }));

    // An update falls due at every second frame. The one due while the lock is held is lost, not
    // postponed, so the first take finds nothing and leaves dest alone.
    TEST_F (FeedsFixture, BusySpectrumLockSkipsTheUpdate)
    {
        silence (128);
        EngineProbe (engine).setSpectrumLocked (true); // the editor is copying
        silence (128);
        EngineProbe (engine).setSpectrumLocked (false);

        std::vector<float> dest;
        int bins = 0;
        float binHz = 0.0f;
        EXPECT_FALSE (engine.takeNoiseSpectrum (dest, bins, binHz));
        EXPECT_TRUE (dest.empty());

        // Two more frames bring the next update. A take that meets the lock fails without using up
        // the update, so the retry succeeds.
        silence (256);
        EngineProbe (engine).setSpectrumLocked (true);
        EXPECT_FALSE (engine.takeNoiseSpectrum (dest, bins, binHz)); // one try only
        EngineProbe (engine).setSpectrumLocked (false);
        EXPECT_TRUE (engine.takeNoiseSpectrum (dest, bins, binHz));
        EXPECT_EQ (dest.size(), 257u);
    }

    TEST_F (FeedsFixture, PrepareClearsTheSpectrumButKeepsItsSize)
    {
        for (int f = 0; f < 20; ++f)
            block (whiteNoise (128, 0.1f, f));

        const EngineProbe probe (engine);
        EXPECT_GT (probe.noiseSpectrum()[20], 0.0f);
        engine.prepare (96000.0, 2, QualityMode::Live);
        // At 96 kHz Live uses 513 bins, yet the storage keeps the size for the largest frame.
        EXPECT_EQ (probe.noiseSpectrum().size(), 2049u);
        EXPECT_FALSE (probe.spectrumLocked());

        for (float v : probe.noiseSpectrum())
            ASSERT_EQ (v, 0.0f);

        EXPECT_EQ (engine.sampleRate(), 96000.0);
    }
}
