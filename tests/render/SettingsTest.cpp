// --set, --preset and --state give exactly what the same settings give a processor in-process.
#include "RenderTestSupport.h"

using namespace rendertest;

namespace
{
constexpr double rate = 48000.0;

// Each test renders the same input file with the executable, runs the same samples through a
// VelnProcessor in-process, and expects a largest difference of exactly 0. googletest builds a new
// fixture for each test, so no test sees another's files.
class RenderSettings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // 2.5 s at 48000 Hz gives 120000 frames: noise alone up to 0.5 s, then voice from 0.5 to
        // 1.0 s and from 1.5 to 2.0 s.
        voice = noisyVoice (rate, 2.5, 2, 0.01f, 0.5);
        // The default depth is 32-bit float, so the executable reads the very samples held in
        // voice. An integer depth would round them and break the exact comparison.
        writeAudio (input, voice, rate);
    }

    // Renders with the executable and returns the output.
    juce::AudioBuffer<float> render (juce::StringArray args)
    {
        args.addArray ({ "--quiet", input.getFullPathName(), output.getFullPathName() });
        juce::String log;
        // EXPECT, because ASSERT cannot be used in a function that returns a value. If the output
        // can't be read, readAudio gives an empty buffer, which maxDifference reports as infinity.
        EXPECT_EQ (runRenderer (args, log), 0) << log;
        return readAudio (output).buffer;
    }

    // Must stay declared before input and output, whose initialisers call scratch.file().
    ScratchFolder scratch;
    juce::File input = scratch.file ("voice.wav"), output = scratch.file ("clean.wav");
    juce::AudioBuffer<float> voice;
};
}

TEST_F (RenderSettings, SetMatchesSettingParametersInProcess)
{
    // Out-of-range and off-grid values are snapped by the parameters themselves.
    const auto rendered = render ({ "--set", "reduction=31.04", "--set", "threshold=-95", "--set", "sensitivity=72.26",
                                    "--set", "auto=0", "--set", "keepBreaths=0.2", "--set", "quality=1" });

    VelnProcessor processor;
    // These are the values expected after snapping: 31.04 becomes 31.0, -95 stops at -80, 72.26
    // becomes 72.3 and 0.2 becomes 0.
    setParameter (processor, "reduction", 31.0f);
    setParameter (processor, "threshold", -80.0f);
    setParameter (processor, "sensitivity", 72.3f);
    setParameter (processor, "auto", 0.0f);
    setParameter (processor, "keepBreaths", 0.0f);
    setParameter (processor, "quality", 1.0f);
    const auto expected = processAligned (processor, voice, rate);

    EXPECT_EQ (maxDifference (rendered, expected), 0.0f);

    // And the settings do change the sound: the defaults give something else.
    VelnProcessor defaults;
    EXPECT_GT (maxDifference (rendered, processAligned (defaults, voice, rate)), 1.0e-3f);
}

TEST_F (RenderSettings, FactoryPresetsMatchApplyingThemInProcess)
{
    struct Case
    {
        juce::String typed;
        // Position passed to applyFactoryPreset, so reordering the factory presets means updating
        // these numbers.
        int index;
    };
    const Case cases[] = { { "Podcast Voice", 4 }, { "rap tight", 5 }, { "Studio Polish", 8 }, { "Fan / AC Hiss", 3 } };

    for (const auto& c : cases)
    {
        const auto rendered = render ({ "--preset", c.typed });

        // A new processor for each case, so nothing set by the preset before can carry over.
        VelnProcessor processor;
        processor.presets.applyFactoryPreset (c.index);
        EXPECT_EQ (maxDifference (rendered, processAligned (processor, voice, rate)), 0.0f) << c.typed;
    }
}

TEST_F (RenderSettings, SetIsAppliedAfterThePresetWhateverTheOrder)
{
    // The --set options come first here, yet the expected result applies the preset first and then
    // the two values on top.
    const auto rendered = render ({ "--set", "reduction=5", "--set", "humCut=0", "--preset", "Noisy Room" });

    VelnProcessor processor;
    processor.presets.applyFactoryPreset (2);
    setParameter (processor, "reduction", 5.0f);
    setParameter (processor, "humCut", 0.0f);
    EXPECT_EQ (maxDifference (rendered, processAligned (processor, voice, rate)), 0.0f);
}

TEST_F (RenderSettings, UserPresetFileMatchesLoadingItInProcess)
{
    const auto preset = scratch.file ("Soft.voqp");
    ASSERT_TRUE (preset.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                         "<VOQPRESET product=\"VOQ-VELN\">\r\n"
                                         "  <P id=\"reduction\" v=\"11.0\"/>\r\n"
                                         "  <P id=\"smooth\" v=\"70.0\"/>\r\n"
                                         "  <P id=\"humCut\" v=\"0.0\"/>\r\n"
                                         "</VOQPRESET>\r\n"));

    const auto rendered = render ({ "--preset", preset.getFullPathName() });

    VelnProcessor processor;
    ASSERT_TRUE (processor.presets.loadUserPreset (preset));
    EXPECT_EQ (maxDifference (rendered, processAligned (processor, voice, rate)), 0.0f);

    VelnProcessor defaults;
    // If both sides ignored the preset, they would still match, so the render must also differ
    // from the defaults.
    EXPECT_GT (maxDifference (rendered, processAligned (defaults, voice, rate)), 1.0e-3f);
}

TEST_F (RenderSettings, StateMatchesRestoringItInProcess)
{
    // A state with moved parameters and a learned print, saved as the application saves it.
    juce::MemoryBlock state;
    {
        // The inner scope destroys source before the comparison, leaving the saved bytes as the
        // only link to it.
        VelnProcessor source;
        setParameter (source, "reduction", 27.0f);
        setParameter (source, "auto", 0.0f);
        setParameter (source, "quality", 1.0f);
        // The quiet time equals the whole length, so no voice starts and the print is learned from
        // noise alone. Seed 99 makes this noise differ from that in the input. Learning must come
        // before getStateInformation for the print to be in the state.
        learnInProcess (source, noisyVoice (rate, 2.5, 2, 0.01f, 2.5, 99), rate);
        source.getStateInformation (state);
    }

    const auto stateFile = scratch.file ("session.state");
    ASSERT_TRUE (stateFile.replaceWithData (state.getData(), state.getSize()));

    VelnProcessor processor;
    processor.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (maxDifference (render ({ "--state", stateFile.getFullPathName() }),
                              processAligned (processor, voice, rate)),
               0.0f);

    // --set goes on top of the state.
    VelnProcessor adjusted;
    // Restored first and changed afterwards: reduction goes from the saved 27 to 12, although
    // --set stands before --state on the command line.
    adjusted.setStateInformation (state.getData(), (int) state.getSize());
    setParameter (adjusted, "reduction", 12.0f);
    EXPECT_EQ (maxDifference (render ({ "--set", "reduction=12", "--state", stateFile.getFullPathName() }),
                              processAligned (adjusted, voice, rate)),
               0.0f);
}
