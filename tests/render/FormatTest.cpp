// Formats, sample formats, channels and rates carried from INPUT to OUTPUT; help and version.
#include "RenderTestSupport.h"
#include "render/RenderOptions.h"

using namespace rendertest;

namespace
{
// Renders short synthetic recordings and checks what arrives in OUTPUT: rate, channels, length and
// sample format. The table tests write an input in one container, run the renderer and read the
// result back. The command-line tests look at the printed text or call the parser directly,
// without rendering. The last test feeds the same samples through three containers and demands
// identical results.
struct FormatCase
{
    const char* input;
    int inputBits;
    int channels;
    double rate;
    const char* output;
    // Placed before the two file names. Empty where the case tests the default sample format.
    std::vector<juce::String> extra;
    // Without --bits the depth of the input carries over: 16 stays 16 and 24 stays 24. 32 stays
    // 32-bit float in a WAV but becomes 24 in a FLAC, which stores only integers.
    int outputBits;
    bool outputFloat;
};

class RenderFormats : public ::testing::TestWithParam<FormatCase>
{
protected:
    ScratchFolder scratch;
};
}

TEST_P (RenderFormats, OutputKeepsRateChannelsLengthAndTheExpectedSampleFormat)
{
    const auto& c = GetParam();
    const auto in = scratch.file (c.input), out = scratch.file (c.output);
    // Kept in memory as the reference for the length and for the comparison with the processed
    // result.
    const auto voice = noisyVoice (c.rate, 1.0, c.channels, 0.01f, 0.3);
    writeAudio (in, voice, c.rate, c.inputBits);

    juce::StringArray args;
    for (auto& e : c.extra)
        args.add (e);
    args.addArray ({ in.getFullPathName(), out.getFullPathName() });

    juce::String log;
    ASSERT_EQ (runRenderer (args, log), 0) << log;

    const auto result = readAudio (out);
    EXPECT_EQ (result.sampleRate, c.rate);
    EXPECT_EQ (result.buffer.getNumChannels(), c.channels);
    EXPECT_EQ (result.buffer.getNumSamples(), voice.getNumSamples());
    EXPECT_EQ (result.bits, c.outputBits);
    EXPECT_EQ (result.isFloat, c.outputFloat);

    // Processed voice, not silence and not a copy of the input.
    EXPECT_GT (rms (result.buffer, 0, result.buffer.getNumSamples()), 0.005);
    // The limit is about 33 steps of a 16-bit sample (1/32768 is roughly 0.00003), so rounding to
    // another sample format cannot pass for processing.
    EXPECT_GT (maxDifference (result.buffer, voice), 1.0e-3f);
}

// No name generator is given, so googletest numbers the cases from 0, and a case inserted in the
// middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P (Formats, RenderFormats, ::testing::Values (FormatCase { "a.wav", 16, 1, 44100.0, "b.wav", {}, 16, false }, FormatCase { "a.wav", 24, 2, 48000.0, "b.flac", {}, 24, false }, FormatCase { "a.flac", 24, 2, 96000.0, "b.flac", {}, 24, false }, FormatCase { "a.flac", 16, 1, 48000.0, "b.aiff", {}, 16, false }, FormatCase { "a.aif", 24, 1, 48000.0, "b.wav", {}, 24, false }, FormatCase { "a.wav", 32, 2, 48000.0, "b.wav", {}, 32, true }, FormatCase { "a.wav", 32, 1, 48000.0, "b.flac", {}, 24, false }, FormatCase { "a.wav", 32, 1, 48000.0, "b.wav", { "--bits", "16" }, 16, false }, FormatCase { "a.wav", 16, 1, 48000.0, "b.wav", { "--bits=32f" }, 32, true }, FormatCase { "a.aiff", 16, 2, 44100.0, "b.aif", { "--bits", "24" }, 24, false }));

TEST (RenderCommandLine, HelpListsEveryOptionWithAnExample)
{
    juce::String log;
    ASSERT_EQ (runRenderer ({ "--help" }, log), 0);

    for (auto* option : { "--preset", "--state", "--set", "--learn", "--learn-from", "--save-state", "--keep-latency",
                          "--bits", "--quiet", "--help", "--version", "Usage: veln-render [options] INPUT OUTPUT",
                          "Examples:", "veln-render --preset \"Podcast Voice\"",
                          "veln-render [options] --out-dir DIR INPUT...", "--recursive", "--suffix", "--jobs",
                          "--force", "--report", "--shard K/N", "--out-dir clean" })
        EXPECT_TRUE (log.contains (option)) << option;
}

TEST (RenderCommandLine, VersionPrintsTheProductVersion)
{
    juce::String log;
    ASSERT_EQ (runRenderer ({ "--version" }, log), 0);
    // Compares the whole log, so any additional output fails, and a new version number has to be
    // entered here.
    EXPECT_EQ (log, "VOQ-VELN 1.0.1\n");
}

TEST (RenderCommandLine, SummaryLineDescribesTheRun)
{
    ScratchFolder scratch;
    // The expected parts follow from this input: two channels, 3.00 s, 24 bits. It must also stay
    // long enough for --learn.
    writeAudio (scratch.file ("in.wav"), noisyVoice (48000.0, 3.0, 2, 0.01f, 2.0), 48000.0, 24);

    juce::String log;
    ASSERT_EQ (runRenderer ({ "--learn", "--quiet", scratch.file ("in.wav").getFullPathName(),
                              scratch.file ("out.flac").getFullPathName() },
                            log),
               0)
        << log;

    // --quiet does not suppress the summary: exactly this one line remains.
    const auto lines = juce::StringArray::fromLines (log.trimEnd());
    ASSERT_EQ (lines.size(), 1) << log;

    for (auto* part : { "in.wav -> out.flac (24-bit)", "48000 Hz", "stereo", "3.00 s", "LIVE (latency 512 samples compensated)",
                        "learned from in.wav", "noise removed ", " dB", "x real time" })
        EXPECT_TRUE (lines[0].contains (part)) << part << " in: " << lines[0];
}

TEST (RenderCommandLine, ParsesOptionsInEitherForm)
{
    using namespace veln::render;
    const auto cwd = juce::File ("/tmp/work");

    // "--set=reduction=12.5" must split at its first "=" only, leaving "reduction=12.5" to be
    // split again into ID and value. The "--" ends the options, so "-in.wav" is taken as INPUT
    // despite its dash.
    const auto parsed = parseCommandLine ({ "--set=reduction=12.5", "--preset", "Noisy Room", "--learn", "-q",
                                            "--keep-latency", "--save-state=s.state", "--", "-in.wav", "out.aiff" },
                                          cwd);
    ASSERT_EQ (parsed.action, ParsedCommandLine::Action::render) << parsed.error;
    const auto& o = parsed.options;
    ASSERT_EQ (o.settings.size(), 1u);
    EXPECT_EQ (o.settings[0].id, "reduction");
    // 12.5 has an exact binary form, so comparing for equality is sound.
    EXPECT_EQ (o.settings[0].value, 12.5f);
    EXPECT_EQ (o.preset, "Noisy Room");
    EXPECT_TRUE (o.learn && o.quiet && o.keepLatency);
    EXPECT_EQ (o.saveState, cwd.getChildFile ("s.state"));
    EXPECT_EQ (o.input, cwd.getChildFile ("-in.wav"));
    EXPECT_EQ (o.output, cwd.getChildFile ("out.aiff"));

    // A preset that looks like a path is a file, relative to the working folder.
    const auto withFile = parseCommandLine ({ "--preset", "mine/Soft.voqp", "a.wav", "b.wav" }, cwd);
    EXPECT_EQ (withFile.options.presetFile, cwd.getChildFile ("mine/Soft.voqp"));
    EXPECT_EQ (withFile.options.preset, "mine/Soft.voqp");

    // Three usage errors: a value for a switch that takes none, a setting with an empty ID, and an
    // option given twice.
    EXPECT_EQ (parseCommandLine ({ "--quiet=1", "a.wav", "b.wav" }, cwd).exitCode, exitUsageError);
    EXPECT_EQ (parseCommandLine ({ "--set", "=3", "a.wav", "b.wav" }, cwd).exitCode, exitUsageError);
    EXPECT_EQ (parseCommandLine ({ "--state", "a", "--state", "b", "a.wav", "b.wav" }, cwd).exitCode, exitUsageError);
}

// The same samples give the same result from every container, learning included (the learn
// pass reads the start, then processing reads the file again from its start).
TEST (RenderFormatsSameSamples, EveryContainerGivesTheSameOutput)
{
    ScratchFolder scratch;
    const auto voice = noisyVoice (48000.0, 3.0, 2, 0.01f, 2.0);
    // Stays at zero samples until the first pass fills it, so the WAV result is what the FLAC and
    // AIFF results are measured against.
    juce::AudioBuffer<float> reference;

    for (auto* name : { "in.wav", "in.flac", "in.aiff" })
    {
        writeAudio (scratch.file (name), voice, 48000.0, 24);
        const auto out = scratch.file (juce::String ("out-") + name + ".wav");

        juce::String log;
        // Float output keeps small differences visible that rounding to fewer bits could hide.
        ASSERT_EQ (runRenderer ({ "--learn", "--bits", "32f", scratch.file (name).getFullPathName(), out.getFullPathName() }, log), 0) << log;
        const auto result = readAudio (out);

        if (reference.getNumSamples() == 0)
            reference.makeCopyOf (result.buffer);
        else
            EXPECT_EQ (maxDifference (result.buffer, reference), 0.0f) << name;
    }

    EXPECT_EQ (reference.getNumSamples(), voice.getNumSamples());
}
