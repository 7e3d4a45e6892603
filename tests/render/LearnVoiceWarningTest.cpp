// --learn over speech: the print is learned as before, and the renderer warns that it holds a
// voice, as the window does; over steady noise alone it says nothing of the kind.
#include "RenderTestSupport.h"

using namespace rendertest;

namespace
{
// Runs a tool with its arguments passed as they are, without a shell, and with its output
// discarded. The result is false when the tool does not start, takes longer than 30 seconds or
// exits with a non-zero code.
bool run (const juce::StringArray& args)
{
    juce::ChildProcess child;
    return child.start (args, 0) && child.waitForProcessToFinish (30000) && child.getExitCode() == 0;
}
} // namespace

TEST (RenderLearnVoice, WarnsWhenTheLearnedStretchHoldsAVoiceAndNotOverNoiseAlone)
{
    if (! juce::File ("/usr/bin/espeak-ng").existsAsFile() || ! juce::File ("/usr/bin/sox").existsAsFile())
        GTEST_SKIP() << "espeak-ng and sox are needed (scripts/install-packages.sh installs them)";

    ScratchFolder scratch;
    const auto speech = scratch.file ("speech.wav"), noise = scratch.file ("noise.wav"), take = scratch.file ("take.wav");
    ASSERT_TRUE (run ({ "espeak-ng", "-v", "en", "-s", "150", "-w", speech.getFullPathName(),
                        "Hello, this is a test of the noise print, spoken over the fan" }));
    ASSERT_TRUE (run ({ "sox", "-n", "-r", "48000", "-c", "1", "-b", "16", noise.getFullPathName(), "synth", "4", "pinknoise", "vol", "0.05" }));
    // The part after the bar is a command sox runs itself: it brings the speech to the 48 kHz of
    // the noise, since inputs to a mix need one rate, and halves its level. The trim to 3 s still
    // leaves the two seconds that learning needs.
    ASSERT_TRUE (run ({ "sox", "-m", noise.getFullPathName(), "|sox " + speech.getFullPathName() + " -r 48000 -p vol 0.5",
                        take.getFullPathName(), "trim", "0", "3" }));

    struct Case
    {
        const juce::File* input;
        bool warned;
    };

    for (const auto& c : { Case { &take, true }, Case { &noise, false } })
    {
        juce::String log;
        ASSERT_EQ (runRenderer ({ "--learn", c.input->getFullPathName(), scratch.file ("out.wav").getFullPathName() }, log), 0) << log;
        // Checked in both cases, so a missing warning over noise cannot come from a run that
        // learned nothing.
        EXPECT_TRUE (log.contains ("learned from " + c.input->getFileName())) << log;
        EXPECT_EQ (log.contains ("the first 2 s hold a voice"), c.warned) << log;
    }
}
