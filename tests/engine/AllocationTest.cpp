// Counts heap allocations made on the audio thread while the engine processes. Global operator
// new and delete are replaced for this test binary (support/AllocationCounter.cpp).
#include "engine/EngineProbe.h"
#include "engine/SuppressionEngine.h"

#include "EngineTestSupport.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

using namespace alloccount;

namespace
{
    using namespace enginetest;

    // Gives the zero expected by the long test below its meaning: if the replaced operators did
    // not count, that zero would prove nothing.
    TEST (Allocations, CounterSeesAllocations)
    {
        allocations = 0;

        {
            const Counting counting;
            // The vector allocates once for 100 floats and again when resize to 1000 exceeds that
            // capacity, hence the expected 2.
            std::vector<float> v (100);
            v.resize (1000);
        }

        EXPECT_EQ (allocations.load(), 2);
    }

    // Learning, loading, clearing and parameter changes happen outside the counted scope; the
    // quality switch and process() happen inside it.
    TEST (Allocations, NoneWhileProcessingLearningLoadingAndSwitching)
    {
        SuppressionEngine engine;
        engine.prepare (48000.0, 2, QualityMode::Live);
        EngineProbe probe (engine);

        const int blockSizes[] = { 1, 37, 128, 512, 1000, 4096, 256, 3 };
        const auto noise = whiteNoise (4096, 0.05f, 77);
        const auto tone = sine (4096, 0.3f, 440.0, 48000.0);
        juce::AudioBuffer<float> buffer (2, 4096);
        const std::vector<float> storedPrint (128, 3.0e-6f);
        int learnsCompleted = 0, loads = 0, switches = 0;
        bool wasLearning = false;

        allocations = 0;
        deallocations = 0;

        for (int b = 0; b < 6000; ++b)
        {
            // Message-thread side of the protocol, outside the counted region.
            if (b % 1500 == 100)
                engine.requestLearn();

            if (b % 1500 == 1200)
            {
                noiseprint::Points points;
                std::copy (storedPrint.begin(), storedPrint.end(), points.begin());
                engine.loadPrint (points);
            }

            if (b == 2800)
            {
                // The published print's storage taken away: the next publish must not allocate either.
                EngineProbe (engine).setPublishedPrint (std::vector<float>());
            }

            if (b % 1500 == 1400)
                engine.clearPrint();

            // The flags change every 700, 900 and 1100 blocks, so their combinations drift against
            // each other and against the 1500-block request cycle. The reduction runs from 0 to 40
            // dB.
            engine.params.autoMode = (b / 700) % 2 == 0;
            engine.params.listen = (b / 900) % 3 == 2;
            engine.params.humCut = (b / 1100) % 2 == 0;
            engine.params.reductionDb = (float) (b % 41);

            const int len = blockSizes[b % 8];
            // The last argument tells JUCE to keep the existing storage when the new size fits,
            // and no block is longer than the 4096 samples allocated above.
            buffer.setSize (2, len, false, false, true);
            const auto& source = (b / 50) % 2 == 0 ? noise : tone;

            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, source.data(), len);

            // Read before process(), so a request that is pending here and gone afterwards was
            // taken up by this block and counts as one load.
            const bool loadPending = engine.loadPrintPending();

            {
                const Counting counting;

                // True at b = 500, 1500, and so on to 5500, which gives the six switches expected
                // at the end.
                if (b % 1000 == 500)
                {
                    engine.setQualityMode (engine.qualityMode() == QualityMode::Live ? QualityMode::Studio : QualityMode::Live, false);
                    ++switches;
                }

                engine.process (buffer, 2);
            }

            if (loadPending && ! engine.loadPrintPending())
                ++loads;

            if (wasLearning && ! engine.isLearning() && engine.hasPrint())
                ++learnsCompleted;

            wasLearning = engine.isLearning();
        }

        EXPECT_EQ (allocations.load(), 0);
        EXPECT_EQ (deallocations.load(), 0);

        // The run went through every path it claims to cover.
        EXPECT_GE (learnsCompleted, 3);
        // Requests go out at b = 1200, 2700, 4200 and 5700, so four loads are possible and three
        // are enough.
        EXPECT_GE (loads, 3);
        EXPECT_EQ (switches, 6);
    }
}
