// Programs and restored states in the orders hosts use when they reopen a session: a program
// the host re-sends must not put a preset's values over the restored settings.
#include "tests/support/ProcessorHelpers.h"

#include <thread>

using namespace testing_processor;

namespace
{
constexpr int studioPolish = 8;

// A state saved after choosing Studio Polish and then changing the reduction to 25 dB.
juce::MemoryBlock polishChangedState()
{
    VelnProcessor source;
    source.setCurrentProgram (studioPolish);
    setReal (source, "reduction", 25.0f);
    return stateOf (source);
}

// Runs the message thread until done() holds, or for two seconds at most.
template <typename Done>
void dispatchUntil (Done&& done)
{
    for (int i = 0; i < 200 && ! done(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}

// setCurrentProgram as a host calls it from a thread of its own.
void setProgramFromHostThread (VelnProcessor& p, int index)
{
    std::thread host ([&] { p.setCurrentProgram (index); });
    host.join();
}
} // namespace

TEST (ProgramRestore, CurrentProgramIsThePresetInForce)
{
    VelnProcessor p;
    EXPECT_EQ (p.getCurrentProgram(), 0);

    p.setCurrentProgram (5);
    EXPECT_EQ (p.getCurrentProgram(), 5);

    // A change of a value keeps the preset in force, as the preset box shows it.
    setReal (p, "reduction", 3.0f);
    EXPECT_EQ (p.getCurrentProgram(), 5);

    VelnProcessor restored;
    restore (restored, polishChangedState());
    EXPECT_EQ (restored.getCurrentProgram(), studioPolish);

    // A user preset is no program: 0, the first.
    restore (restored, blockFromText (R"(<VOQVELN preset="My Voice"><PARAM id="reduction" value="7"/></VOQVELN>)"));
    EXPECT_EQ (restored.getCurrentProgram(), 0);
}

TEST (ProgramRestore, ProgramResentAfterTheStateKeepsTheRestoredValues)
{
    VelnProcessor p;
    restore (p, polishChangedState());
    ASSERT_FLOAT_EQ (raw (p, "reduction"), 25.0f);

    p.setCurrentProgram (studioPolish);
    EXPECT_FLOAT_EQ (raw (p, "reduction"), 25.0f);
    EXPECT_EQ (p.presets.currentName(), "Studio Polish");

    // Only the one re-sent right after the restore: choosing it again applies it.
    p.setCurrentProgram (studioPolish);
    EXPECT_FLOAT_EQ (raw (p, "reduction"), 16.0f);
}

TEST (ProgramRestore, AnotherProgramAfterTheStateIsApplied)
{
    VelnProcessor p;
    restore (p, polishChangedState());

    p.setCurrentProgram (2);
    EXPECT_EQ (p.presets.currentName(), "Noisy Room");
    EXPECT_FLOAT_EQ (raw (p, "reduction"), 26.0f);
}

TEST (ProgramRestore, StateAfterTheProgramWins)
{
    VelnProcessor p;
    p.setCurrentProgram (studioPolish);
    restore (p, polishChangedState());
    EXPECT_FLOAT_EQ (raw (p, "reduction"), 25.0f);
    EXPECT_FLOAT_EQ (raw (p, "quality"), 1.0f);
}

// Counts the parameter changes a host hears of, and those it hears of off the message thread
// (a plug-in wrapper holds those back until the next block).
struct HostEar : juce::AudioProcessorListener
{
    std::atomic<int> changes { 0 }, offMessageThread { 0 };

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override
    {
        ++changes;

        if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
            ++offMessageThread;
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};

TEST (ProgramRestore, ProgramFromAHostThreadIsAppliedOnTheMessageThread)
{
    VelnProcessor p;
    HostEar ear;
    p.addListener (&ear);
    setProgramFromHostThread (p, studioPolish);

    // Answered at once, applied when the message thread runs.
    EXPECT_EQ (p.getCurrentProgram(), studioPolish);
    EXPECT_FLOAT_EQ (raw (p, "reduction"), 18.0f);
    dispatchUntil ([&] { return p.presets.currentName() == "Studio Polish"; });
    p.removeListener (&ear);
    EXPECT_GT (ear.changes.load(), 0);
    EXPECT_EQ (ear.offMessageThread.load(), 0);
    EXPECT_FLOAT_EQ (raw (p, "reduction"), 16.0f);
    EXPECT_EQ (p.presets.currentName(), "Studio Polish");
    EXPECT_EQ (p.getLatencySamples(), p.engine.frameSizeFor (QualityMode::Studio));
}

TEST (ProgramRestore, StateRestoredBeforeAHostThreadsProgramIsAppliedSupersedesIt)
{
    // A VST3 host reopening a session: the program it remembers, then the saved state, both
    // from its own thread.
    const auto saved = polishChangedState();
    VelnProcessor p;
    setProgramFromHostThread (p, studioPolish);
    std::thread host ([&] { restore (p, saved); });
    host.join();

    // Long past the moment the program would have been applied.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_FLOAT_EQ (raw (p, "reduction"), 25.0f);
    EXPECT_EQ (p.getCurrentProgram(), studioPolish);
}
