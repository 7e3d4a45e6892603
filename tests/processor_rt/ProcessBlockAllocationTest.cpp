// Counts heap allocations made inside VelnProcessor::processBlock and processBlockBypassed while the host moves
// parameters, flips the latency mode and the editor raises learn and clear requests. Global
// operator new and delete are replaced for this test binary only; only the thread that enables
// counting counts, and only around processBlock itself.
#include "processor/VelnProcessor.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

using namespace alloccount;

namespace
{
    void setReal (VelnProcessor& p, const char* id, float value)
    {
        auto* parameter = p.parameters.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    void fill (juce::AudioBuffer<float>& buffer, int len, int block, juce::Random& random)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            auto* data = buffer.getWritePointer (c);

            for (int i = 0; i < len; ++i)
            {
                const auto noise = 0.05f * (random.nextFloat() - 0.5f);
                const auto voice = (block / 40) % 2 == 0 ? 0.3f * std::sin (0.0577f * (float) i) : 0.0f;
                data[i] = noise + voice;
            }
        }
    }

    TEST (ProcessorAllocations, CounterSeesAllocationsInsideTheCountedRegion)
    {
        allocations = 0;
        deallocations = 0;

        {
            const Counting counting;
            std::vector<float> v (100);
            v.resize (1000);
        }

        EXPECT_EQ (allocations.load(), 2);
        EXPECT_EQ (deallocations.load(), 2);

        // Outside the region nothing is counted.
        std::vector<float> w (10);
        EXPECT_EQ (allocations.load(), 2);
    }

    TEST (ProcessorAllocations, NoneInProcessBlockWhileParametersModeAndRequestsChange)
    {
        VelnProcessor p;
        p.prepareToPlay (48000.0, 4096);

        const int blockSizes[] = { 1, 37, 128, 512, 1000, 4096, 256, 3, 2048, 64 };
        constexpr int numSizes = (int) std::size (blockSizes);
        juce::AudioBuffer<float> buffer (2, 4096);
        juce::MidiBuffer midi;
        juce::Random random (1234);

        // A state with a print, restored now and then as the wrapper's "Load a saved state" would.
        juce::MemoryBlock stateWithPrint;
        {
            VelnProcessor source;
            noiseprint::Points print;
            print.fill (4.0e-6f);
            source.engine.loadPrint (print);
            source.getStateInformation (stateWithPrint);
        }

        auto runBlock = [&] (int b, bool counted) {
            const auto len = blockSizes[b % numSizes];
            buffer.setSize (2, len, false, false, true);
            fill (buffer, len, b, random);
            // The host's bypass now and then, switching in the middle of a fade too.
            const auto bypassed = (b / 250) % 3 == 1 || b % 997 == 3;

            if (counted)
            {
                const Counting counting;

                if (bypassed)
                    p.processBlockBypassed (buffer, midi);
                else
                    p.processBlock (buffer, midi);
            }
            else
            {
                p.processBlock (buffer, midi);
            }
        };

        // Warm-up: every block size, both modes, one completed learn.
        p.engine.requestLearn();

        for (int b = 0; b < 400; ++b)
        {
            if (b == 200 || b == 300)
                setReal (p, "quality", b == 200 ? 1.0f : 0.0f);

            runBlock (b, false);
            p.timerCallback();
        }

        ASSERT_TRUE (p.engine.hasPrint());

        allocations = 0;
        deallocations = 0;
        int flips = 0, switches = 0, reports = 0, learnsCompleted = 0, clears = 0, loads = 0;
        bool wasLearning = false;

        for (int b = 0; b < 6000; ++b)
        {
            // Restores and quality changes on the message thread report before the block.
            const auto latencyBefore = p.getLatencySamples();

            // Host and editor side, on this (message) thread, before the block.
            setReal (p, "reduction", (float) (b % 41));
            setReal (p, "threshold", -80.0f + (float) (b % 61));
            setReal (p, "sensitivity", (float) ((b * 7) % 101));
            setReal (p, "smooth", (float) ((b * 13) % 101));
            setReal (p, "breath", (float) ((b * 3) % 101));
            setReal (p, "keepBreaths", (b / 300) % 2 == 0 ? 1.0f : 0.0f);
            setReal (p, "listen", (b / 900) % 3 == 2 ? 1.0f : 0.0f);
            setReal (p, "humCut", (b / 1100) % 2 == 0 ? 1.0f : 0.0f);
            setReal (p, "auto", (b / 700) % 2 == 0 ? 1.0f : 0.0f);

            if (b % 1000 == 500)
            {
                setReal (p, "quality", p.engine.qualityMode() == QualityMode::Live ? 1.0f : 0.0f);
                ++flips;
            }

            if (b % 1500 == 100)
                p.engine.requestLearn();

            if (b % 1500 == 1400)
            {
                p.engine.clearPrint();
                ++clears;
            }

            if (b % 1500 == 1450)
                p.setStateInformation (stateWithPrint.getData(), (int) stateWithPrint.getSize());

            const auto loadPending = p.engine.loadPrintPending();
            const auto modeBefore = p.engine.qualityMode();

            runBlock (b, true);

            if (p.engine.qualityMode() != modeBefore)
                ++switches;

            // A change made on the audio thread would be reported by the timer, after the block.
            p.timerCallback();

            if (p.getLatencySamples() != latencyBefore)
                ++reports;

            ASSERT_EQ (p.getLatencySamples(), p.engine.frameSize()) << b;

            if (loadPending && ! p.engine.loadPrintPending())
                ++loads;

            if (wasLearning && ! p.engine.isLearning() && p.engine.hasPrint())
                ++learnsCompleted;

            wasLearning = p.engine.isLearning();
        }

        EXPECT_EQ (allocations.load(), 0);
        EXPECT_EQ (deallocations.load(), 0);

        // The run went through every path it claims to cover.
        // Restoring the state (saved in LIVE) also switches back from STUDIO.
        EXPECT_EQ (flips, 6);
        EXPECT_GE (switches, flips);
        EXPECT_EQ (reports, switches);
        EXPECT_EQ (clears, 4);
        EXPECT_GE (learnsCompleted, 3);
        EXPECT_GE (loads, 3);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));
    }
}
