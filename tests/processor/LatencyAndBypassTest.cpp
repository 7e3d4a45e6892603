// The reported latency follows restores, programs and quality changes at once, and the bypassed
// output is the input delayed by exactly that latency, crossfaded when bypass is switched.
#include "tests/support/ProcessorHelpers.h"

#include <cmath>
#include <thread>

using namespace testing_processor;

namespace
{
float signalAt (int t)
{
    // Deterministic, not periodic within the test: a sine sweep plus a small ramp.
    return 0.4f * std::sin (0.013f * (float) t + 1.0e-6f * (float) t * (float) t) + 1.0e-5f * (float) (t % 97);
}

void fill (juce::AudioBuffer<float>& buffer, int start)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, (c == 0 ? 1.0f : -0.5f) * signalAt (start + i));
}

juce::MemoryBlock studioState()
{
    VelnProcessor source;
    setReal (source, "quality", 1.0f);
    return stateOf (source);
}

int studioProgram (VelnProcessor& p)
{
    for (int i = 0; i < p.getNumPrograms(); ++i)
    {
        VelnProcessor probe;
        probe.setCurrentProgram (i);

        if (raw (probe, "quality") > 0.5f)
            return i;
    }

    return -1;
}
}

TEST (ProcessorLatency, RestoreProgramAndQualityReportAtOnceOnTheMessageThread)
{
    struct Case
    {
        const char* what;
        double rate;
        int expected;
    };
    const Case cases[] = {
        { "restore", 48000.0, 1024 },
        { "program", 48000.0, 1024 },
        { "quality", 48000.0, 1024 },
        { "restore", 96000.0, 2048 },
        { "quality", 192000.0, 4096 },
    };

    for (const auto& c : cases)
    {
        VelnProcessor p;
        p.prepareToPlay (c.rate, 512);
        ASSERT_EQ (p.getLatencySamples(), c.expected / 2) << c.what;

        const juce::String what (c.what);

        if (what == "restore")
            restore (p, studioState());
        else if (what == "program")
        {
            const auto index = studioProgram (p);
            ASSERT_GE (index, 0);
            p.setCurrentProgram (index);
        }
        else
            setReal (p, "quality", 1.0f);

        // Before any block: a host reads the latency here.
        EXPECT_EQ (p.getLatencySamples(), c.expected) << c.what << " " << c.rate;

        juce::AudioBuffer<float> buffer (2, 256);
        fill (buffer, 0);
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        EXPECT_EQ (p.engine.frameSize(), c.expected) << c.what;
        p.timerCallback();
        EXPECT_EQ (p.getLatencySamples(), c.expected) << c.what;
    }
}

TEST (ProcessorLatency, RestoringLiveAfterStudioReportsLiveAgain)
{
    VelnProcessor p;
    p.prepareToPlay (48000.0, 512);
    const auto live = stateOf (p);
    restore (p, studioState());
    ASSERT_EQ (p.getLatencySamples(), 1024);
    restore (p, live);
    EXPECT_EQ (p.getLatencySamples(), 512);
}

TEST (ProcessorLatency, TheLv2WrapperGetsTheNewLatencyFromTheBlockThatSwitches)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    VelnProcessor p;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    ASSERT_EQ (p.wrapperType, juce::AudioProcessor::wrapperType_LV2);
    p.prepareToPlay (48000.0, 512);

    // A patch:Set arrives inside the run call, on the audio thread.
    std::thread ([&p] { setReal (p, "quality", 1.0f); }).join();
    EXPECT_EQ (p.getLatencySamples(), 512);

    juce::AudioBuffer<float> buffer (2, 256);
    fill (buffer, 0);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    EXPECT_EQ (p.getLatencySamples(), 1024);
    EXPECT_FALSE (p.latencyChanged.load());
}

namespace
{
// Runs `total` samples through p in blocks of blockSize, bypassed where bypassedAt says so, and
// returns channel 0 and channel 1 of the output.
template <typename Bypassed>
std::vector<std::vector<float>> render (VelnProcessor& p, int total, int blockSize, Bypassed&& bypassedAt)
{
    std::vector<std::vector<float>> out (2);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < total; start += blockSize)
    {
        fill (buffer, start);

        if (bypassedAt (start))
            p.processBlockBypassed (buffer, midi);
        else
            p.processBlock (buffer, midi);

        for (int c = 0; c < 2; ++c)
            out[(size_t) c].insert (out[(size_t) c].end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + blockSize);
    }

    return out;
}
}

TEST (ProcessorBypass, BypassedOutputIsTheInputDelayedByExactlyTheLatency)
{
    struct Case
    {
        double rate;
        bool studio;
        int blockSize;
    };
    const Case cases[] = {
        { 48000.0, false, 256 },
        { 48000.0, true, 37 },
        { 48000.0, true, 3000 },
        { 96000.0, true, 1 },
        { 44100.0, false, 4096 },
    };

    for (const auto& c : cases)
    {
        VelnProcessor p;
        setReal (p, "quality", c.studio ? 1.0f : 0.0f);
        p.prepareToPlay (c.rate, c.blockSize);
        const auto latency = p.getLatencySamples();
        const auto total = (c.blockSize == 1 ? 6000 : 12000);
        const auto out = render (p, total, c.blockSize, [] (int) { return true; });

        // The first block fades from the processed signal; after that it is the input, late.
        const auto settled = p.bypassLine.fadeLength();
        EXPECT_FLOAT_EQ (p.bypassLine.bypassAmount(), 1.0f);

        for (int t = settled; t < (int) out[0].size(); ++t)
        {
            const auto expected = t < latency ? 0.0f : signalAt (t - latency);
            ASSERT_EQ (out[0][(size_t) t], expected) << c.rate << " " << c.studio << " " << c.blockSize << " at " << t;
            ASSERT_EQ (out[1][(size_t) t], -0.5f * expected) << t;
        }
    }
}

TEST (ProcessorBypass, TogglingKeepsTheSignalInPlaceAndFadesOverFiveMilliseconds)
{
    // With no reduction and no hum cut the processed signal is the input one frame late, so a
    // bypass that kept another delay would show as a jump at every switch.
    for (const auto studio : { false, true })
    {
        VelnProcessor p;
        setReal (p, "quality", studio ? 1.0f : 0.0f);
        setReal (p, "reduction", 0.0f);
        setReal (p, "humCut", 0.0f);
        setReal (p, "auto", 0.0f);
        p.prepareToPlay (48000.0, 128);
        const auto latency = p.getLatencySamples();
        EXPECT_EQ (p.bypassLine.fadeLength(), 240);

        // Bypass from 8192 to 16384 and from 20480 on.
        const auto out = render (p, 28672, 128, [] (int start) { return (start >= 8192 && start < 16384) || start >= 20480; });

        float worst = 0.0f;

        for (int t = 4 * latency; t < (int) out[0].size(); ++t)
            worst = juce::jmax (worst, std::abs (out[0][(size_t) t] - signalAt (t - latency)));

        EXPECT_LT (worst, 2.0e-3f) << studio;
    }

    // Against a muted processed signal the switch is a ramp, not a step.
    VelnProcessor p;
    setReal (p, "reduction", 40.0f);
    p.prepareToPlay (48000.0, 48);
    juce::AudioBuffer<float> buffer (2, 48);
    juce::MidiBuffer midi;
    fill (buffer, 0);
    p.processBlock (buffer, midi);
    EXPECT_EQ (p.bypassLine.bypassAmount(), 0.0f);

    for (int b = 1; b <= 6; ++b)
    {
        fill (buffer, b * 48);
        p.processBlockBypassed (buffer, midi);
        EXPECT_NEAR (p.bypassLine.bypassAmount(), juce::jmin (1.0f, (float) (b * 48) / 240.0f), 1.0e-5f) << b;
    }

    fill (buffer, 7 * 48);
    p.processBlock (buffer, midi);
    EXPECT_NEAR (p.bypassLine.bypassAmount(), 1.0f - 48.0f / 240.0f, 1.0e-5f);
}
