/*
 * Drives VelnProcessor the way a host does and checks what comes back: bus layouts, programs,
 * latency, audio blocks and the editor. Settings go in through the parameters, processBlock hands
 * them to the engine as a snapshot, and the tests then read either the output buffer or the
 * engine's own state. Latency takes two paths: construction and prepareToPlay report it directly,
 * while a quality change met during a block only sets latencyChanged, which timerCallback later
 * turns into a report. Each test builds its own processor, so no state passes between them.
 */
#include "tests/support/ProcessorHelpers.h"

#include "engine/EngineProbe.h"

#include <cmath>
#include <thread>

using namespace testing_processor;

namespace
{
using Set = juce::AudioChannelSet;

// Adds exactly one bus each way, so a disabled set here is still a bus, with no channels. That
// differs from a layout that has no input bus at all.
juce::AudioProcessor::BusesLayout layoutOf (const Set& in, const Set& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

// The phase comes from startSample + i, so blocks filled with startSample 0, 256, 512 join into
// one unbroken sine. Every channel gets the same signal.
void fillSine (juce::AudioBuffer<float>& buffer, int startSample, float amplitude = 0.5f)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, amplitude * std::sin (0.05f * (float) (startSample + i)));
}

// Processes in place: the buffer holds the input before the call and the output after it. The MIDI
// buffer is there because processBlock takes one, and stays empty.
void run (VelnProcessor& p, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}
}

TEST (Processor, IdentityAndMidi)
{
    VelnProcessor p;
    EXPECT_EQ (p.getName(), "VOQ-VELN");
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (p.hasEditor());
}

TEST (Processor, BusesAreStereoInputAndOutputByDefault)
{
    VelnProcessor p;
    ASSERT_EQ (p.getBusCount (true), 1);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBus (true, 0)->getDefaultLayout(), Set::stereo());
    EXPECT_EQ (p.getBus (false, 0)->getDefaultLayout(), Set::stereo());
    EXPECT_TRUE (p.getBus (true, 0)->isEnabledByDefault());
    EXPECT_TRUE (p.getBus (false, 0)->isEnabledByDefault());
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
}

TEST (Processor, AcceptsOnlyMatchingMonoOrStereo)
{
    VelnProcessor p;

    struct Case
    {
        Set in, out;
        bool accepted;
    };
    // Two discrete channels are refused although stereo has the same channel count, so comparing
    // counts alone would not pass this table.
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), false },
        { Set::mono(), Set::stereo(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::disabled(), Set::mono(), false },
        { Set::disabled(), Set::disabled(), false },
        { Set::createLCR(), Set::createLCR(), false },
        { Set::quadraphonic(), Set::quadraphonic(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::discreteChannels (2), Set::discreteChannels (2), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (p.isBusesLayoutSupported (layoutOf (c.in, c.out)), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();

    // With no input bus in the list, a check that reads the first input bus without looking at the
    // count would go wrong here.
    juce::AudioProcessor::BusesLayout noInput;
    noInput.outputBuses.add (Set::stereo());
    EXPECT_FALSE (p.isBusesLayoutSupported (noInput));
}

TEST (Processor, ProgramsAreTheFactoryPresets)
{
    VelnProcessor p;
    ASSERT_EQ (p.getNumPrograms(), 9);
    EXPECT_EQ (p.getProgramName (0), "Default");
    EXPECT_EQ (p.getProgramName (3), "Fan / AC Hiss");
    EXPECT_EQ (p.getProgramName (8), "Studio Polish");
    // Valid indices run from 0 to 8, so 9 and -1 are the nearest ones outside at either end.
    EXPECT_EQ (p.getProgramName (9), "");
    EXPECT_EQ (p.getProgramName (-1), "");

    p.setCurrentProgram (3);
    EXPECT_EQ (p.presets.currentName(), "Fan / AC Hiss");
    EXPECT_FLOAT_EQ (raw (p, "reduction"), 22.0f);
    EXPECT_EQ (p.getCurrentProgram(), 3);

    // Moves the value off the preset's 22 first: if an index out of range were clamped to a real
    // program or applied the current one again, the 5 would be lost.
    setReal (p, "reduction", 5.0f);
    p.setCurrentProgram (9);
    p.setCurrentProgram (-1);
    EXPECT_EQ (p.presets.currentName(), "Fan / AC Hiss");
    EXPECT_FLOAT_EQ (raw (p, "reduction"), 5.0f);

    // Program names are fixed, so a host's rename is accepted without effect.
    p.changeProgramName (0, "Renamed");
    EXPECT_EQ (p.getProgramName (0), "Default");
}

TEST (Processor, ConstructionPreparesLiveAt48kAndStartsTheTimer)
{
    VelnProcessor p;
    // Nothing has called prepareToPlay yet: a host may ask for the latency straight after
    // construction and must get a real figure.
    EXPECT_EQ (p.getLatencySamples(), 512);
    EXPECT_EQ (p.engine.frameSize(), 512);
    EXPECT_EQ (p.engine.qualityMode(), QualityMode::Live);
    EXPECT_EQ (p.engine.sampleRate(), 48000.0);
    EXPECT_EQ (EngineProbe (p.engine).preparedChannels(), 2);
    EXPECT_FALSE (p.latencyChanged.load());
    EXPECT_TRUE (p.isTimerRunning());
    EXPECT_EQ (p.getTimerInterval(), 100);
}

TEST (Processor, PrepareToPlayReportsTheFrameSizeAtOnce)
{
    struct Case
    {
        double rate;
        bool studio;
        int latency;
    };
    // The frame follows the rate, so its duration stays near 11 ms in Live mode: 512 / 48000 and
    // 2048 / 192000 are both 10.7 ms. Studio doubles it, as 48 kHz going from 512 to 1024 shows.
    const Case cases[] = {
        { 44100.0, false, 512 },
        { 48000.0, false, 512 },
        { 48000.0, true, 1024 },
        { 96000.0, false, 1024 },
        { 96000.0, true, 2048 },
        { 192000.0, false, 2048 },
    };

    for (const auto& c : cases)
    {
        VelnProcessor p;
        // Set before prepareToPlay, so the mode is already right when the engine is prepared and
        // nothing is left for the timer to report.
        setReal (p, "quality", c.studio ? 1.0f : 0.0f);
        p.prepareToPlay (c.rate, 512);
        EXPECT_EQ (p.getLatencySamples(), c.latency) << c.rate << " " << c.studio;
        EXPECT_EQ (p.engine.qualityMode(), c.studio ? QualityMode::Studio : QualityMode::Live);
        EXPECT_FALSE (p.latencyChanged.load());
    }
}

TEST (Processor, MonoLayoutPreparesAMonoEngine)
{
    VelnProcessor p;
    // The layout has to be set before prepareToPlay, which prepares the engine for the channels in
    // force at that moment.
    ASSERT_TRUE (p.setBusesLayout (layoutOf (Set::mono(), Set::mono())));
    p.prepareToPlay (48000.0, 256);
    EXPECT_EQ (EngineProbe (p.engine).preparedChannels(), 1);

    // The wrapper may still hand over a stereo buffer: the second channel is cleared, and the
    // first comes out one frame late.
    juce::AudioBuffer<float> buffer (2, 1024);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    // The second channel gets an impulse too; had it started silent, the zeros checked below would
    // prove nothing.
    buffer.setSample (1, 0, 1.0f);
    // With no reduction and no hum cut the signal passes unchanged, so the impulse must come back
    // at its full height.
    setReal (p, "reduction", 0.0f);
    setReal (p, "humCut", 0.0f);
    run (p, buffer);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
        ASSERT_EQ (buffer.getSample (1, i), 0.0f) << i;

    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (buffer.getSample (0, i), 0.0f) << i;

    // The impulse went in at sample 0 and the latency is 512, so it comes out at index 512. The
    // block of 1024 is also longer than the 256 announced to prepareToPlay.
    EXPECT_NEAR (buffer.getSample (0, 512), 1.0f, 1.0e-5f);
}

TEST (Processor, ExtraBufferChannelsAreCleared)
{
    VelnProcessor p;
    p.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (4, 256);
    // Fills all four channels, so zeros in channels 2 and 3 can only come from clearing.
    fillSine (buffer, 0);
    run (p, buffer);

    for (int c = 2; c < 4; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_EQ (buffer.getSample (c, i), 0.0f) << c << " " << i;
}

TEST (Processor, EmptyBlocksDoNotReachTheEngine)
{
    VelnProcessor p;
    p.prepareToPlay (48000.0, 256);
    // Leaves a mode change waiting that the next real block would carry out. Still finding Live
    // and a frame count of 0 shows that neither empty buffer got as far as the engine.
    setReal (p, "quality", 1.0f);

    juce::AudioBuffer<float> noSamples (2, 0);
    run (p, noSamples);
    juce::AudioBuffer<float> noChannels (0, 256);
    run (p, noChannels);

    EXPECT_EQ (p.engine.qualityMode(), QualityMode::Live);
    EXPECT_FALSE (p.latencyChanged.load());
    EXPECT_EQ (EngineProbe (p.engine).frameCounter(), 0);
}

TEST (Processor, BlockSnapshotConvertsUnitsAndSwitches)
{
    VelnProcessor p;
    p.prepareToPlay (48000.0, 256);
    setReal (p, "reduction", 25.0f);
    setReal (p, "threshold", -60.0f);
    setReal (p, "sensitivity", 30.0f);
    setReal (p, "smooth", 50.0f);
    setReal (p, "breath", 25.0f);
    setReal (p, "keepBreaths", 0.0f);
    setReal (p, "listen", 1.0f);
    setReal (p, "humCut", 0.0f);
    setReal (p, "auto", 0.0f);

    juce::AudioBuffer<float> buffer (2, 64);
    fillSine (buffer, 0);
    run (p, buffer);

    // A reference to the engine's own parameters, not a copy, so the same name shows the new
    // values after the second block. Percentages arrive as fractions (30 becomes 0.3), decibels
    // unchanged.
    const auto& s = p.engine.params;
    EXPECT_FLOAT_EQ (s.reductionDb, 25.0f);
    EXPECT_FLOAT_EQ (s.thresholdDb, -60.0f);
    EXPECT_FLOAT_EQ (s.sensitivity, 0.3f);
    EXPECT_FLOAT_EQ (s.smoothing, 0.5f);
    EXPECT_FLOAT_EQ (s.breathLevel, 0.25f);
    EXPECT_FALSE (s.keepBreaths);
    EXPECT_TRUE (s.listen);
    EXPECT_FALSE (s.humCut);
    EXPECT_FALSE (s.autoMode);

    // Turns each switch the other way, so one stuck at either value fails in one of the two
    // passes.
    setReal (p, "keepBreaths", 1.0f);
    setReal (p, "listen", 0.0f);
    setReal (p, "humCut", 1.0f);
    setReal (p, "auto", 1.0f);
    run (p, buffer);
    EXPECT_TRUE (s.keepBreaths);
    EXPECT_FALSE (s.listen);
    EXPECT_TRUE (s.humCut);
    EXPECT_TRUE (s.autoMode);
}

TEST (Processor, LiveToStudioSwitchFromTheAudioThreadGivesOneFrameOfSilenceAndATimerReport)
{
    VelnProcessor p;
    p.prepareToPlay (48000.0, 256);
    setReal (p, "reduction", 0.0f);

    juce::AudioBuffer<float> buffer (2, 256);
    float before = 0.0f;

    // Eight blocks of 256 make 2048 samples, well past the 512 of latency, so real signal has come
    // out before the switch.
    for (int b = 0; b < 8; ++b)
    {
        fillSine (buffer, b * 256);
        run (p, buffer);
        before = juce::jmax (before, buffer.getMagnitude (0, 256));
    }

    // Guards the comparison below: against a silent reference, silence after the switch would mean
    // nothing.
    ASSERT_GT (before, 0.1f);

    // As a host's automation would, from a thread that is not the message thread.
    std::thread ([&p] { setReal (p, "quality", 1.0f); }).join();
    // Moving the parameter reports nothing by itself; the engine takes up the new mode in the next
    // block.
    EXPECT_EQ (p.getLatencySamples(), 512);
    // Exactly one Studio frame long, so the whole block falls within the gap.
    juce::AudioBuffer<float> after (2, 1024);
    fillSine (after, 8 * 256);
    run (p, after);

    EXPECT_EQ (p.engine.qualityMode(), QualityMode::Studio);
    EXPECT_EQ (p.engine.frameSize(), 1024);
    // The rings start again empty: one new frame of (near) silence. The gain law's smoothing
    // across bins may leak a trace of the first new frame, far below the signal.
    EXPECT_LT (after.getMagnitude (0, 1024), 1.0e-4f * before);

    // The audio thread only raises the flag; the timer reports.
    EXPECT_TRUE (p.latencyChanged.load());
    EXPECT_EQ (p.getLatencySamples(), 512);
    // Called by hand, since this test does not run the message loop, which makes the moment of the
    // report exact.
    p.timerCallback();
    EXPECT_EQ (p.getLatencySamples(), 1024);
    EXPECT_FALSE (p.latencyChanged.load());

    // A later block in the same mode raises nothing.
    run (p, after);
    EXPECT_FALSE (p.latencyChanged.load());
}

TEST (Processor, TimerReportsOnlyWhenTheFlagWasRaised)
{
    VelnProcessor p;
    // A value no frame size here has: a timer that reported every time would overwrite it with
    // 512.
    p.setLatencySamples (7);
    p.timerCallback();
    EXPECT_EQ (p.getLatencySamples(), 7);

    p.latencyChanged = true;
    p.timerCallback();
    EXPECT_EQ (p.getLatencySamples(), 512);
}

TEST (Processor, EditorComesFromTheFactoryItWasGiven)
{
    VelnProcessor* madeFor = nullptr;
    VelnProcessor p ([&madeFor] (VelnProcessor& owner) -> juce::AudioProcessorEditor* {
        madeFor = &owner;
        return new juce::GenericAudioProcessorEditor (owner);
    });
    EXPECT_TRUE (p.hasEditor());

    // The caller owns the editor. It is declared after p and so destroyed first, as it must be,
    // because an editor refers to its processor until its end.
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (madeFor, &p);
    EXPECT_EQ (&editor->processor, &p);
}

TEST (Processor, WithoutAnEditorFactoryMakesNoEditor)
{
    // hasEditor() is true for a processor built this way as well, so a caller of createEditor()
    // has to be ready for null.
    VelnProcessor p;
    EXPECT_EQ (p.createEditor(), nullptr);
}
