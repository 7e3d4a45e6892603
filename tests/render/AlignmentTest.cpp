// The output lines up with the input sample for sample, whatever the rate, mode and block size.
#include "RenderTestSupport.h"
#include "render/Renderer.h"

using namespace rendertest;

namespace
{
// One sample rate and quality mode, with the latency expected of them. Both parameterised tests
// run the same cases: each looks for expectedLatency in the log, and the one that keeps the
// latency also adds it to the position of the peak.
struct AlignmentCase
{
    double sampleRate;
    int quality; // 0 LIVE, 1 STUDIO
    int expectedLatency;
};

class RenderAlignment : public ::testing::TestWithParam<AlignmentCase>
{
protected:
    ScratchFolder scratch;
};

// Far enough from the start to show a shift either way: 512 samples of latency left in would put
// the peak at 1512, 512 samples removed once too often at 488.
constexpr int impulseAt = 1000;

// Puts a single 1.0 into each channel, 2000 samples later per channel: channel 0 peaks at 1000 and
// channel 1 at 3000, so swapped or mixed channels are noticed. The length has to exceed impulseAt
// + 2000 * (channels - 1), the last position written.
juce::AudioBuffer<float> impulse (int length, int channels)
{
    juce::AudioBuffer<float> buffer (channels, length);
    // A new AudioBuffer has undefined contents, and a leftover value would count as a second peak.
    buffer.clear();

    for (int c = 0; c < channels; ++c)
        buffer.setSample (c, impulseAt + 2000 * c, 1.0f);

    return buffer;
}

// Index of the largest magnitude, and the largest magnitude anywhere else.
std::pair<int, float> peakAndRest (const juce::AudioBuffer<float>& buffer, int channel)
{
    const auto* x = buffer.getReadPointer (channel);
    int peak = 0;

    // The strict comparison keeps the first of equal peaks; a later one of the same size then
    // turns up in rest and breaks the caller's limit.
    for (int i = 1; i < buffer.getNumSamples(); ++i)
        if (std::abs (x[i]) > std::abs (x[peak]))
            peak = i;

    float rest = 0.0f;

    for (int i = 0; i < buffer.getNumSamples(); ++i)
        if (i != peak)
            rest = std::max (rest, std::abs (x[i]));

    return { peak, rest };
}
}

TEST_P (RenderAlignment, ImpulseStaysAtItsSampleAndLengthsMatch)
{
    const auto param = GetParam();
    const int length = 20000;
    const auto in = scratch.file ("in.wav"), out = scratch.file ("out.wav");
    writeAudio (in, impulse (length, 2), param.sampleRate);

    juce::String log;
    // With reduction and humCut at 0 the output is expected to equal the input, so the impulse can
    // be looked for at its full height.
    ASSERT_EQ (runRenderer ({ "--set", "reduction=0", "--set", "humCut=0", "--set", "quality=" + juce::String (param.quality),
                              "--quiet", in.getFullPathName(), out.getFullPathName() },
                            log),
               0)
        << log;
    EXPECT_TRUE (log.contains (param.quality == 1 ? "STUDIO" : "LIVE")) << log;
    EXPECT_TRUE (log.contains ("latency " + juce::String (param.expectedLatency) + " samples compensated")) << log;

    const auto result = readAudio (out);
    // Compensating must not cost any samples at the end: 20000 go in and 20000 have to come out.
    ASSERT_EQ (result.buffer.getNumSamples(), length);
    ASSERT_EQ (result.buffer.getNumChannels(), 2);
    EXPECT_EQ (result.sampleRate, param.sampleRate);

    for (int c = 0; c < 2; ++c)
    {
        const auto [peak, rest] = peakAndRest (result.buffer, c);
        EXPECT_EQ (peak, impulseAt + 2000 * c) << "channel " << c;
        EXPECT_NEAR (result.buffer.getSample (c, peak), 1.0f, 1.0e-4f);
        EXPECT_LT (rest, 1.0e-4f);
    }
}

// The delay stays in the file, but the length is still that of the input. With a latency of 512
// the peak moves from 1000 to 1512, and the last 512 samples of the delayed stream have no place
// in the file.
TEST_P (RenderAlignment, KeepLatencyWritesTheRawStream)
{
    const auto param = GetParam();
    const int length = 12000;
    const auto in = scratch.file ("in.wav"), out = scratch.file ("raw.wav");
    writeAudio (in, impulse (length, 1), param.sampleRate);

    juce::String log;
    ASSERT_EQ (runRenderer ({ "--keep-latency", "--set", "reduction=0", "--set", "humCut=0",
                              "--set", "quality=" + juce::String (param.quality),
                              in.getFullPathName(), out.getFullPathName() },
                            log),
               0)
        << log;
    EXPECT_TRUE (log.contains ("latency " + juce::String (param.expectedLatency) + " samples kept")) << log;

    const auto result = readAudio (out);
    ASSERT_EQ (result.buffer.getNumSamples(), length);
    const auto [peak, rest] = peakAndRest (result.buffer, 0);
    EXPECT_EQ (peak, impulseAt + param.expectedLatency);
    EXPECT_NEAR (result.buffer.getSample (0, peak), 1.0f, 1.0e-4f);
    EXPECT_LT (rest, 1.0e-4f);
}

// STUDIO has twice the latency of LIVE, and 96000 Hz twice that of 44100 and 48000 Hz, which share
// their values.
INSTANTIATE_TEST_SUITE_P (RatesAndModes, RenderAlignment,
                          ::testing::Values (AlignmentCase { 44100.0, 0, 512 }, AlignmentCase { 44100.0, 1, 1024 },
                                             AlignmentCase { 48000.0, 0, 512 }, AlignmentCase { 48000.0, 1, 1024 },
                                             AlignmentCase { 96000.0, 0, 1024 }, AlignmentCase { 96000.0, 1, 2048 }));

// The quality mode that counts is the one after every setting: a state saying STUDIO, then a
// preset saying LIVE, then --set saying STUDIO again must give STUDIO's latency, compensated.
TEST (RenderAlignmentSettings, LatencyFollowsTheLastSettingOfQuality)
{
    ScratchFolder scratch;
    const auto in = scratch.file ("in.wav"), out = scratch.file ("out.wav"), state = scratch.file ("s.state");
    writeAudio (in, impulse (8000, 1), 48000.0);

    {
        VelnProcessor processor;
        setParameter (processor, "quality", 1.0f);
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        ASSERT_TRUE (state.replaceWithData (block.getData(), block.getSize()));
    }

    struct Case
    {
        juce::StringArray args;
        int latency;
    };
    // The state alone gives STUDIO's 1024, a LIVE preset on top of it 512, a STUDIO preset alone
    // 1024, and quality=0 on top of that 512.
    const Case cases[] = {
        { { "--state", state.getFullPathName() }, 1024 },
        { { "--state", state.getFullPathName(), "--preset", "Podcast Voice" }, 512 },
        { { "--preset", "Studio Polish" }, 1024 },
        { { "--preset", "Studio Polish", "--set", "quality=0" }, 512 },
    };

    for (const auto& c : cases)
    {
        auto args = c.args;
        // Added to each case so that the impulse survives whatever reduction and humCut the state
        // or preset holds.
        args.addArray ({ "--set", "reduction=0", "--set", "humCut=0", in.getFullPathName(), out.getFullPathName() });
        juce::String log;
        ASSERT_EQ (runRenderer (args, log), 0) << log;
        EXPECT_TRUE (log.contains ("latency " + juce::String (c.latency) + " samples compensated")) << log;

        const auto result = readAudio (out);
        ASSERT_EQ (result.buffer.getNumSamples(), 8000);
        EXPECT_NEAR (result.buffer.getSample (0, impulseAt), 1.0f, 1.0e-4f) << args.joinIntoString (" ");
    }
}

// The internal block size changes nothing, learning included.
TEST (RenderBlockSize, OutputDoesNotDependOnTheBlockSize)
{
    ScratchFolder scratch;
    const auto in = scratch.file ("voice.wav");
    writeAudio (in, noisyVoice (48000.0, 3.0, 2, 0.01f, 2.0), 48000.0);

    juce::AudioBuffer<float> reference;

    for (int blockSize : { 4096, 1, 37, 1000 })
    {
        veln::render::RenderOptions options;
        options.input = in;
        options.output = scratch.file ("out" + juce::String (blockSize) + ".wav");
        options.learn = true;
        options.settings = { { "auto", 0.0f } };
        options.blockSize = blockSize;

        const auto report = veln::render::renderFile (options);
        ASSERT_EQ (report.exitCode, 0) << report.error;

        const auto result = readAudio (options.output);

        // The pass with 4096 finds the reference empty and fills it; 1, 37 and 1000 must then
        // match it exactly, without a tolerance.
        if (reference.getNumSamples() == 0)
            reference.makeCopyOf (result.buffer);
        else
            EXPECT_EQ (maxDifference (result.buffer, reference), 0.0f) << "block size " << blockSize;
    }
}
