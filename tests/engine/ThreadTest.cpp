// One thread processes audio while another drives every cross-thread path of the engine:
// learn and clear requests, state save and restore of the print, and all editor feeds.
#include "engine/SuppressionEngine.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace
{
    using namespace enginetest;

    // The audio thread runs process() while the test thread makes requests and reads results. Bad
    // results are only counted inside the loop and judged after the join, since leaving the test
    // early would destroy a joinable std::thread and terminate the program.
    TEST (EngineThreads, AudioAndMessageThreadsShareOnlyTheProtocol)
    {
        SuppressionEngine engine;
        // Done before the audio thread starts, so preparation does not overlap processing.
        engine.prepare (48000.0, 2, QualityMode::Live);

        std::atomic<bool> stop { false };
        std::atomic<int> blocksProcessed { 0 };

        std::thread audio ([&] {
            const auto noise = whiteNoise (4096, 0.05f, 3);
            juce::AudioBuffer<float> buffer (2, 512);
            int b = 0;

            while (! stop.load())
            {
                // Lengths run from 64 to 512, so the buffer never outgrows its first allocation.
                // The read offset below is at most 2999, and 2999 + 512 stays within the 4096
                // noise samples.
                const int len = 64 + (b * 97) % 449;
                buffer.setSize (2, len, false, false, true);

                for (int c = 0; c < 2; ++c)
                    buffer.copyFrom (c, 0, noise.data() + (b * 131) % 3000, len);

                // The mode flips at blocks 399, 799, 1199 and so on, from the audio thread itself,
                // between two process() calls.
                if (b % 400 == 399)
                    engine.setQualityMode (engine.qualityMode() == QualityMode::Live ? QualityMode::Studio : QualityMode::Live, false);

                engine.params.autoMode = (b / 300) % 2 == 0;
                engine.process (buffer, 2);
                ++b;
                // Stored after process(), so the other thread counts finished blocks only.
                blocksProcessed = b;
            }
        });

        std::vector<float> in (4096), out (4096), spectrum;
        spectrum.reserve (2049);
        int savesWithPrint = 0, spectraTaken = 0, samplesRead = 0, badValues = 0, badSizes = 0;
        noiseprint::Points restored;
        restored.fill (2.0e-6f);
        noiseprint::Points saved {};
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (2);

        // Both conditions must be met: a slow machine runs past two seconds until 2000 blocks are
        // done, which takes in five mode changes.
        for (int i = 0; std::chrono::steady_clock::now() < end || blocksProcessed.load() < 2000; ++i)
        {
            // The periods 50, 173, 7 and 61 share no factor, so the calls keep meeting in new
            // combinations.
            if (i % 50 == 0 && ! engine.isLearning())
                engine.requestLearn();

            if (i % 173 == 0)
                engine.clearPrint();

            // State save.
            if (i % 7 == 0 && engine.copyPrint (saved))
            {
                ++savesWithPrint;

                for (float v : saved)
                    badValues += (std::isfinite (v) && v >= 0.0f) ? 0 : 1;
            }

            // State restore.
            if (i % 61 == 0)
                engine.loadPrint (restored);

            const int got = engine.readDisplaySamples (in.data(), out.data(), 4096);
            samplesRead += got;

            for (int s = 0; s < got; ++s)
                badValues += (std::isfinite (in[(size_t) s]) && std::isfinite (out[(size_t) s])) ? 0 : 1;

            int bins = 0;
            float binHz = 0.0f;

            if (engine.takeNoiseSpectrum (spectrum, bins, binHz))
            {
                ++spectraTaken;
                // The bin count and bin width must belong to the same mode: 48000 / 512 = 93.75 Hz
                // with 257 bins, or 48000 / 1024 = 46.875 Hz with 513. A mixed pair counts as bad.
                badSizes += (bins == 257 && binHz == 93.75f) || (bins == 513 && binHz == 46.875f) ? 0 : 1;

                for (int k = 0; k < bins; ++k)
                    badValues += (std::isfinite (spectrum[(size_t) k]) && spectrum[(size_t) k] >= 0.0f) ? 0 : 1;
            }

            const float progress = engine.learnProgress.load();
            // NaN fails both comparisons, so it is counted too.
            badValues += (progress >= 0.0f && progress <= 1.0f) ? 0 : 1;

            // The noise gain is expected at or below 0 dB, so it is negated to share the check.
            for (float meter : { engine.inputPeak.load(), engine.outputPeak.load(), engine.noiseRemovedDb.load(), -engine.noiseGainDb.load() })
                badValues += (std::isfinite (meter) && meter >= 0.0f) ? 0 : 1;

            (void) engine.hasPrint();
            (void) engine.frameSize();
            (void) engine.sampleRate();
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }

        stop = true;
        audio.join();

        EXPECT_EQ (badValues, 0);
        EXPECT_EQ (badSizes, 0);
        // These counts must be above zero, or the value checks above could pass without having
        // seen any data.
        EXPECT_GT (samplesRead, 0);
        EXPECT_GT (spectraTaken, 0);
        EXPECT_GT (savesWithPrint, 0);
        EXPECT_GE (blocksProcessed.load(), 2000);
    }
}
