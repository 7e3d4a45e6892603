// --learn, --learn-from and --save-state: the engine's own learn, on the file's first two seconds.
#include "RenderTestSupport.h"

#include <algorithm>

using namespace rendertest;

namespace
{
constexpr double rate = 48000.0;
constexpr float sigma = 0.01f;

class RenderLearn : public ::testing::Test
{
protected:
    juce::AudioBuffer<float> render (juce::StringArray args, const juce::File& in, const juce::File& out)
    {
        args.addArray ({ "--quiet", in.getFullPathName(), out.getFullPathName() });
        juce::String log;
        EXPECT_EQ (runRenderer (args, log), 0) << log;
        lastLog = log;
        return readAudio (out).buffer;
    }

    ScratchFolder scratch;
    juce::String lastLog;
};

// Residual level over a stretch of the output.
double residualDb (const juce::AudioBuffer<float>& out, double from, double to)
{
    return juce::Decibels::gainToDecibels (rms (out, (int) (from * rate), (int) ((to - from) * rate)), -200.0);
}

// Residual level over every stretch of noisyVoice (quiet for 2 s) that holds noise alone: the
// opening two seconds and the pauses between the half-second words.
double noiseOnlyDb (const juce::AudioBuffer<float>& out, double seconds)
{
    double energy = 0.0, duration = 0.0;

    auto add = [&] (double from, double to) {
        const double level = rms (out, (int) (from * rate), (int) ((to - from) * rate));
        energy += level * level * (to - from);
        duration += to - from;
    };

    add (0.1, 1.9);

    for (double pause = 2.6; pause + 0.3 < seconds; pause += 1.0)
        add (pause, pause + 0.3);

    return juce::Decibels::gainToDecibels (std::sqrt (energy / duration), -200.0);
}
}

TEST_F (RenderLearn, LearnedPrintWithAutoOffSuppressesSteadyNoiseMoreDeeplyThanAuto)
{
    // Two seconds of room noise, then words with the same noise under them.
    const auto in = scratch.file ("take.wav");
    writeAudio (in, noisyVoice (rate, 8.0, 1, sigma, 2.0), rate);

    const auto automatic = render ({}, in, scratch.file ("auto.wav"));
    const auto learned = render ({ "--learn", "--set", "auto=0" }, in, scratch.file ("learned.wav"));
    EXPECT_TRUE (lastLog.contains ("learned from take.wav")) << lastLog;

    // Over the whole file, and most of all at its start, where the adaptive tracker has not
    // found the noise yet while the print is in place from the first sample.
    EXPECT_LT (noiseOnlyDb (learned, 8.0), noiseOnlyDb (automatic, 8.0) - 3.0);
    EXPECT_LT (residualDb (learned, 0.2, 1.9), residualDb (automatic, 0.2, 1.9) - 6.0);

    // The words themselves come through either way.
    EXPECT_NEAR (residualDb (learned, 3.0, 3.4), residualDb (automatic, 3.0, 3.4), 1.0);
}

TEST_F (RenderLearn, SaveStateCarriesTheLearnedPrintBackIntoAProcessor)
{
    const auto in = scratch.file ("take.wav"), state = scratch.file ("after.state");
    const auto voice = noisyVoice (rate, 4.0, 1, sigma, 2.0);
    writeAudio (in, voice, rate);

    const auto rendered = render ({ "--learn", "--set", "auto=0", "--set", "humCut=0", "--set", "reduction=33",
                                    "--save-state", state.getFullPathName() },
                                  in, scratch.file ("out.wav"));

    juce::MemoryBlock block;
    ASSERT_TRUE (state.loadFileAsData (block));

    VelnProcessor restored;
    restored.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (*restored.parameters.getRawParameterValue ("reduction"), 33.0f);
    EXPECT_EQ (*restored.parameters.getRawParameterValue ("auto"), 0.0f);

    const auto print = EngineProbe (restored.engine).publishedPrint();
    ASSERT_EQ (print.size(), 128u);

    // White noise of variance sigma^2 has sigma^2 / 2 in every bin.
    auto sorted = print;
    std::nth_element (sorted.begin(), sorted.begin() + 64, sorted.end());
    EXPECT_NEAR (sorted[64], sigma * sigma * 0.5f, sigma * sigma * 0.5f * 0.15f);

    // It is exactly the print the engine learns from these two seconds in-process.
    VelnProcessor reference;
    setParameter (reference, "humCut", 0.0f);
    learnInProcess (reference, voice, rate);
    {
        const auto learned = EngineProbe (reference.engine).publishedPrint();
        ASSERT_EQ (learned.size(), 128u);

        for (size_t i = 0; i < print.size(); ++i)
            EXPECT_FLOAT_EQ (print[i], learned[i]) << "point " << i;
    }

    // The restored processor's first block adopts it, and processing with it gives the output
    // the learning run produced.
    EXPECT_EQ (maxDifference (processAligned (restored, voice, rate), rendered), 0.0f);
    EXPECT_TRUE (restored.engine.hasPrint());
}

TEST_F (RenderLearn, LearnFromAnotherFileAtAnotherRate)
{
    // The print travels in its rate-independent form: learning the same noise at 44.1 kHz and
    // cleaning at 48 kHz suppresses it about as well as learning at 48 kHz.
    const auto room = scratch.file ("room441.wav"), take = scratch.file ("take.wav");
    writeAudio (room, noisyVoice (44100.0, 2.5, 2, sigma, 10.0, 3), 44100.0);
    writeAudio (take, noisyVoice (rate, 8.0, 1, sigma, 2.0), rate);

    const auto fromOther = render ({ "--learn-from", room.getFullPathName(), "--set", "auto=0" }, take, scratch.file ("a.wav"));
    EXPECT_TRUE (lastLog.contains ("learned from room441.wav at 44100 Hz")) << lastLog;
    const auto fromSelf = render ({ "--learn", "--set", "auto=0" }, take, scratch.file ("b.wav"));
    const auto none = render ({ "--set", "auto=0" }, take, scratch.file ("c.wav"));

    const double otherDb = noiseOnlyDb (fromOther, 8.0), selfDb = noiseOnlyDb (fromSelf, 8.0);
    EXPECT_NEAR (otherDb, selfDb, 2.0);
    EXPECT_LT (otherDb, noiseOnlyDb (none, 8.0) - 3.0);
}

TEST_F (RenderLearn, NonFiniteInputSamplesCountAsSilence)
{
    auto voice = noisyVoice (rate, 3.0, 1, sigma, 2.0);
    auto zeroed = voice;
    const int bad[] = { 100, 5000, 60000, 100000 };
    const float values[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() };

    for (int i = 0; i < 4; ++i)
    {
        voice.setSample (0, bad[i], values[i]);
        zeroed.setSample (0, bad[i], 0.0f);
    }

    const auto poisoned = scratch.file ("poisoned.wav"), clean = scratch.file ("zeroed.wav");
    writeAudio (poisoned, voice, rate);
    writeAudio (clean, zeroed, rate);

    const auto fromPoisoned = render ({ "--learn" }, poisoned, scratch.file ("p.wav"));
    EXPECT_TRUE (lastLog.contains ("4 samples repaired (non-finite or beyond 1000x full scale)")) << lastLog;
    const auto fromZeroed = render ({ "--learn" }, clean, scratch.file ("z.wav"));

    EXPECT_EQ (maxDifference (fromPoisoned, fromZeroed), 0.0f);
}

TEST_F (RenderLearn, TwoSecondsAreEnoughToLearnAndOneSampleLessIsNot)
{
    struct Case
    {
        double sampleRate;
        int quality;
        int samples;
        int exitCode;
    };
    const Case cases[] = {
        { 48000.0, 0, 96000, 0 },
        { 48000.0, 0, 95999, 1 }, // 750 frames of 128
        { 48000.0, 1, 96000, 0 },
        { 48000.0, 1, 95999, 1 }, // 375 frames of 256
        { 44100.0, 0, 88192, 0 },
        { 44100.0, 0, 88191, 1 }, // 689 frames of 128
    };

    for (const auto& c : cases)
    {
        const auto in = scratch.file ("room.wav"), out = scratch.file ("out.wav");
        writeAudio (in, noisyVoice (c.sampleRate, c.samples / c.sampleRate + 0.001, 1, sigma, 10.0), c.sampleRate);
        juce::AudioBuffer<float> trimmed (1, c.samples);
        trimmed.copyFrom (0, 0, readAudio (in).buffer, 0, 0, c.samples);
        writeAudio (in, trimmed, c.sampleRate);
        out.deleteFile();

        juce::String log;
        EXPECT_EQ (runRenderer ({ "--learn", "--set", "quality=" + juce::String (c.quality), in.getFullPathName(),
                                  out.getFullPathName() },
                                log),
                   c.exitCode)
            << c.samples << " samples at " << c.sampleRate << ": " << log;
        EXPECT_EQ (out.existsAsFile(), c.exitCode == 0);
    }
}

// An export that begins with digital silence has nothing to learn from in its first two seconds:
// the run is refused and nothing is written; --learn-at picks a stretch that holds the noise.
TEST_F (RenderLearn, SilentOpeningIsRefusedAndLearnAtLearnsFromLater)
{
    auto take = noisyVoice (rate, 8.0, 1, sigma, 5.0);
    take.clear (0, 0, (int) (2.5 * rate));
    const auto in = scratch.file ("take.wav"), out = scratch.file ("out.wav"), state = scratch.file ("keep.state");
    writeAudio (in, take, rate);
    ASSERT_TRUE (state.replaceWithText ("old state"));

    struct Case
    {
        juce::StringArray args;
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        { { "--learn" }, 1, "the first 2 s are silent; nothing to learn from" },
        { { "--learn-from", in.getFullPathName() }, 1, "--learn-from take.wav: the first 2 s are silent; nothing to learn from" },
        { { "--learn-at", "0.4" }, 1, "the 2 s from 0.40 s are silent; nothing to learn from" },
        { { "--learn-at", "7" }, 1, "is too short to learn a noise print from 7.00 s on" },
        { { "--learn-at", "-1" }, 2, "--learn-at needs a number of seconds" },
        { { "--learn-at", "2.5" }, 0, "learned from take.wav" },
        { { "--learn-from", in.getFullPathName(), "--learn-at", "2.5" }, 0, "learned from take.wav" },
    };

    for (const auto& c : cases)
    {
        out.deleteFile();
        auto args = c.args;
        args.addArray ({ "--quiet", "--save-state", state.getFullPathName(), in.getFullPathName(), out.getFullPathName() });
        juce::String log;
        EXPECT_EQ (runRenderer (args, log), c.exitCode) << args.joinIntoString (" ") << ": " << log;
        EXPECT_TRUE (log.contains (c.message)) << log;
        EXPECT_EQ (out.existsAsFile(), c.exitCode == 0) << log;

        if (c.exitCode != 0)
        {
            EXPECT_EQ (state.loadFileAsString(), "old state");
        }
    }

    // Learned from the noise after the silence, the print is the noise's.
    VelnProcessor restored;
    juce::MemoryBlock block;
    ASSERT_TRUE (state.loadFileAsData (block));
    restored.setStateInformation (block.getData(), (int) block.getSize());
    auto sorted = EngineProbe (restored.engine).publishedPrint();
    ASSERT_EQ (sorted.size(), 128u);
    std::nth_element (sorted.begin(), sorted.begin() + 64, sorted.end());
    EXPECT_NEAR (sorted[64], sigma * sigma * 0.5f, sigma * sigma * 0.5f * 0.25f);
}
