// The editor's compare switch takes the host bypass's path, and the undo history takes parameter
// gestures and preset changes, each as one step, and is cleared by a restored state.
#include "tests/support/ProcessorHelpers.h"

#include <cmath>

using namespace testing_processor;

namespace
{
std::vector<float> run (VelnProcessor& p, int blocks, const std::function<void (VelnProcessor&, juce::AudioBuffer<float>&)>& process)
{
    juce::AudioBuffer<float> buffer (2, 256);
    std::vector<float> out;
    int t = 0;

    for (int b = 0; b < blocks; ++b)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, 0.3f * std::sin (0.05f * (float) (t + i)) + 0.01f * (float) ((t + i) % 7));

        process (p, buffer);
        t += buffer.getNumSamples();
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
    }

    return out;
}
} // namespace

TEST (CompareSwitch, GivesTheHostBypassOutputSampleForSample)
{
    juce::MidiBuffer midi;
    VelnProcessor bypassed, compared;

    for (auto* p : { &bypassed, &compared })
        p->prepareToPlay (48000.0, 256);

    // Switched on after some processed blocks, so the crossfade is compared too.
    int block = 0;
    const auto viaHost = run (bypassed, 40, [&] (VelnProcessor& p, juce::AudioBuffer<float>& b) {
        if (block++ < 10)
            p.processBlock (b, midi);
        else
            p.processBlockBypassed (b, midi);
    });

    block = 0;
    const auto viaCompare = run (compared, 40, [&] (VelnProcessor& p, juce::AudioBuffer<float>& b) {
        p.comparing = block++ >= 10;
        p.processBlock (b, midi);
    });

    ASSERT_EQ (viaHost.size(), viaCompare.size());
    EXPECT_EQ (viaHost, viaCompare);

    // And it is the input delayed by the latency once the fade is over.
    const auto latency = compared.getLatencySamples();
    VelnProcessor reference;
    reference.prepareToPlay (48000.0, 256);
    const auto input = run (reference, 40, [] (VelnProcessor&, juce::AudioBuffer<float>&) {});

    for (size_t i = 20 * 256; i < viaCompare.size(); ++i)
        ASSERT_FLOAT_EQ (viaCompare[i], input[i - (size_t) latency]) << "sample " << i;
}

TEST (UndoHistory, AGestureIsOneStepAndRedoGoesForwardAgain)
{
    VelnProcessor p;
    auto& reduction = param (p, "reduction");

    // A drag: many values inside one gesture, as the knob's attachment makes them.
    p.undoManager.beginNewTransaction();
    reduction.beginChangeGesture();

    for (const float v : { 20.0f, 24.0f, 30.0f })
        reduction.setValueNotifyingHost (reduction.convertTo0to1 (v));

    reduction.endChangeGesture();
    p.parameters.copyState(); // the tree takes the value on its timer; this takes it now

    ASSERT_TRUE (p.undoManager.canUndo());
    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_FLOAT_EQ (raw (p, "reduction"), 18.0f);
    EXPECT_FALSE (p.undoManager.canUndo());

    ASSERT_TRUE (p.undoManager.redo());
    EXPECT_FLOAT_EQ (raw (p, "reduction"), 30.0f);
}

TEST (UndoHistory, APresetChangeIsOneStepWithItsName)
{
    VelnProcessor p;
    const auto& table = p.presets.factoryPresets;
    ASSERT_GE (table.size(), 3u);

    setReal (p, "smooth", 70.0f); // a hand edit on the default preset, not through a gesture
    p.parameters.copyState();
    const auto smoothBefore = raw (p, "smooth");
    p.undoManager.clearUndoHistory();

    p.presets.applyFactoryPreset (2);
    p.parameters.copyState();
    const auto presetSmooth = raw (p, "smooth");
    EXPECT_EQ (p.presets.currentName(), table[2].name);

    p.presets.step (1);
    p.parameters.copyState();
    EXPECT_EQ (p.presets.currentName(), table[3].name);

    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_EQ (p.presets.currentName(), table[2].name);
    EXPECT_FLOAT_EQ (raw (p, "smooth"), presetSmooth);
    EXPECT_FALSE (p.presets.differsFromPreset());

    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_EQ (p.presets.currentName(), "Default");
    EXPECT_FLOAT_EQ (raw (p, "smooth"), smoothBefore);
    EXPECT_TRUE (p.presets.differsFromPreset()); // the hand edit is back, and so is its mark
    EXPECT_FALSE (p.undoManager.canUndo());

    ASSERT_TRUE (p.undoManager.redo());
    ASSERT_TRUE (p.undoManager.redo());
    EXPECT_EQ (p.presets.currentName(), table[3].name);
    EXPECT_FALSE (p.presets.differsFromPreset());
}

TEST (UndoHistory, ARestoredStateClearsTheHistory)
{
    VelnProcessor source, p;
    setReal (source, "breath", 10.0f);
    const auto block = stateOf (source);

    p.presets.applyFactoryPreset (1);
    ASSERT_TRUE (p.undoManager.canUndo());
    restore (p, block);
    EXPECT_FALSE (p.undoManager.canUndo());
    EXPECT_FLOAT_EQ (raw (p, "breath"), 10.0f);
}
