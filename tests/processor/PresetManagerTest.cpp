/*
 * Pins the factory presets and the way they reach the parameters and the host. Most tests first
 * move the parameters away from their defaults, then apply a preset by index and read back the raw
 * values, the preset name or the recorded host events. The expected values are typed in here, so
 * an accidental edit of the presets is caught. Applying a preset shows up as two passes: a reset
 * of all parameters but listen, then the preset's own seven values. The last tests cover
 * setParameterValue by itself, including values it must refuse.
 */
#include "tests/support/ProcessorHelpers.h"

#include <cmath>
#include <limits>

using namespace testing_processor;

namespace
{
// One expected preset. The entries of values line up by position with presetIds, so the two orders
// may only change together.
struct Row
{
    const char* name;
    float values[7];
};

// reduction, threshold, sensitivity, smooth, breath, keepBreaths, quality
const Row factoryTable[] = {
    { "Default", { 18, -52, 60, 35, 80, 1, 0 } },
    { "Home Studio Clean", { 15, -55, 50, 40, 85, 1, 0 } },
    { "Noisy Room", { 26, -48, 75, 45, 70, 1, 0 } },
    { "Fan / AC Hiss", { 22, -60, 70, 50, 80, 1, 0 } },
    { "Podcast Voice", { 20, -50, 60, 30, 50, 1, 0 } },
    { "Rap Tight", { 24, -45, 65, 25, 40, 1, 0 } },
    { "Gentle Touch", { 9, -80, 40, 50, 90, 1, 0 } },
    { "Live Stage", { 14, -42, 55, 30, 60, 1, 0 } },
    { "Studio Polish", { 16, -56, 55, 45, 85, 1, 1 } },
};

// Also the order in which makeFactoryPresets has to list its pairs. The other three parameters,
// listen, humCut and auto, belong to no preset.
const char* const presetIds[] = { "reduction", "threshold", "sensitivity", "smooth", "breath", "keepBreaths", "quality" };

/** Moves every parameter away from its default and away from every preset value. */
void scramble (VelnProcessor& p)
{
    // An off-default start is what gives the later checks their meaning: a parameter the preset
    // failed to write would keep this value and be noticed.
    setReal (p, "reduction", 33.3f);
    setReal (p, "threshold", -21.0f);
    setReal (p, "sensitivity", 1.0f);
    setReal (p, "smooth", 99.0f);
    setReal (p, "breath", 3.0f);
    setReal (p, "keepBreaths", 0.0f);
    // Listen is switched on here so that a test can see it survive a preset; its default is off.
    setReal (p, "listen", 1.0f);
    setReal (p, "humCut", 0.0f);
    setReal (p, "auto", 0.0f);
    setReal (p, "quality", 1.0f);
}

std::vector<float> allValues (VelnProcessor& p)
{
    std::vector<float> values;

    // Follows the order of ParamIds::all, so position i of the result belongs to ParamIds::all[i].
    for (auto* id : ParamIds::all)
        values.push_back (raw (p, id));

    return values;
}

/** Records the gestures and value changes the host would see. */
struct HostLog final : juce::AudioProcessorListener
{
    struct Event
    {
        // 'b' opens a gesture, 'v' is a value change and 'e' closes the gesture.
        char kind;
        int index;
    };
    std::vector<Event> events;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { events.push_back ({ 'v', index }); }
    // Ignored, but needed because the listener interface declares it pure virtual.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.push_back ({ 'b', index }); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.push_back ({ 'e', index }); }
};
}

TEST (PresetManager, StartsAsDefaultWithListenExcluded)
{
    VelnProcessor p;
    EXPECT_EQ (p.presets.currentName(), "Default");
    EXPECT_EQ (p.presets.excludedIds, juce::StringArray ("listen"));
    EXPECT_EQ (p.presets.factoryPresets.size(), 9u);
}

TEST (PresetManager, FactoryTableIsExact)
{
    const auto presets = makeFactoryPresets();
    // Stops the test on a size mismatch, because the loop below uses the same index into
    // factoryTable.
    ASSERT_EQ (presets.size(), std::size (factoryTable));

    for (size_t i = 0; i < presets.size(); ++i)
    {
        SCOPED_TRACE (factoryTable[i].name);
        EXPECT_EQ (presets[i].name, factoryTable[i].name);
        ASSERT_EQ (presets[i].values.size(), 7u);

        for (size_t k = 0; k < 7; ++k)
        {
            EXPECT_EQ (presets[i].values[k].first, presetIds[k]);
            // Exact equality works because the values are small whole numbers, which a float holds
            // without error.
            EXPECT_EQ (presets[i].values[k].second, factoryTable[i].values[k]);
        }
    }
}

TEST (PresetManager, DefaultPresetMatchesTheParameterDefaults)
{
    VelnProcessor fresh;
    const auto defaults = allValues (fresh);

    VelnProcessor p;
    scramble (p);
    // Presets leave listen alone, so scramble's 1 would otherwise remain and differ from the
    // default.
    setReal (p, "listen", 0.0f);
    p.presets.applyFactoryPreset (0);
    const auto values = allValues (p);

    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_NEAR (values[i], defaults[i], 1.0e-4f) << ParamIds::all[i];
}

TEST (PresetManager, EachPresetSetsExactlyItsValuesAndResetsHumCutAndAutoButNotListen)
{
    for (int index = 0; index < 9; ++index)
    {
        const auto& row = factoryTable[index];
        SCOPED_TRACE (row.name);

        VelnProcessor p;
        scramble (p);
        p.presets.applyFactoryPreset (index);

        for (size_t k = 0; k < 7; ++k)
            EXPECT_NEAR (raw (p, presetIds[k]), row.values[k], 1.0e-4f) << presetIds[k];

        // No preset lists humCut or auto, and scramble turned both off, so finding them on proves
        // that the reset ran. Listen keeps the 1 from scramble because the reset skips it.
        EXPECT_EQ (raw (p, "humCut"), 1.0f);
        EXPECT_EQ (raw (p, "auto"), 1.0f);
        EXPECT_EQ (raw (p, "listen"), 1.0f);
        EXPECT_EQ (p.presets.currentName(), row.name);
    }
}

TEST (PresetManager, HostSeesNineResetGesturesThenSevenPresetGestures)
{
    VelnProcessor p;
    scramble (p);
    HostLog log;
    p.addListener (&log);
    p.presets.applyFactoryPreset (2);
    // The log is a local object, so it is detached before it goes out of scope and the processor
    // is left with no dangling listener.
    p.removeListener (&log);

    std::vector<int> gestureOrder;

    for (size_t i = 0; i < log.events.size(); ++i)
    {
        if (log.events[i].kind != 'b')
            continue;

        gestureOrder.push_back (log.events[i].index);

        // Every gesture is closed for the same parameter before the next one opens.
        size_t j = i + 1;

        // Skips any number of value changes, even none, so only the bracketing of the gesture is
        // checked. An event of another kind ends the scan and must be the matching close.
        while (j < log.events.size() && log.events[j].kind == 'v')
            ++j;

        ASSERT_LT (j, log.events.size());
        EXPECT_EQ (log.events[j].kind, 'e');
        EXPECT_EQ (log.events[j].index, log.events[i].index);
    }

    // The first nine entries are the reset, with 6 left out because that is listen. The other
    // seven are the preset's own parameters: 0 to 5, then 9 for quality.
    const std::vector<int> expected { 0, 1, 2, 3, 4, 5, 7, 8, 9, 0, 1, 2, 3, 4, 5, 9 };
    EXPECT_EQ (gestureOrder, expected);
}

TEST (PresetManager, OutOfRangeIndicesChangeNothing)
{
    VelnProcessor p;
    p.presets.applyFactoryPreset (2);
    // Scrambling after the preset separates values from name, so a stray reset or a reapplied
    // preset would show in the values.
    scramble (p);
    const auto before = allValues (p);

    HostLog log;
    p.addListener (&log);

    // With nine presets, 9 is the first index past the end; the integer limits catch a bounds
    // check that does arithmetic on the index.
    for (int index : { -1, 9, 10, std::numeric_limits<int>::min(), std::numeric_limits<int>::max() })
        p.presets.applyFactoryPreset (index);

    p.removeListener (&log);
    EXPECT_TRUE (log.events.empty());
    EXPECT_EQ (allValues (p), before);
    EXPECT_EQ (p.presets.currentName(), "Noisy Room");
}

TEST (PresetManager, NameStaysAfterManualChanges)
{
    VelnProcessor p;
    p.presets.applyFactoryPreset (2);
    // The name records which preset was applied last, not whether the values still match it.
    setReal (p, "reduction", 3.0f);
    EXPECT_EQ (p.presets.currentName(), "Noisy Room");
}

TEST (PresetManager, GentleTouchTurnsTheThresholdOff)
{
    VelnProcessor p;
    p.presets.applyFactoryPreset (6);
    // -80 is the bottom of the threshold range, the value that is displayed as OFF.
    EXPECT_FLOAT_EQ (raw (p, "threshold"), -80.0f);
    EXPECT_EQ (param (p, "threshold").getCurrentValueAsText(), "OFF");
}

TEST (PresetManager, StudioPolishSwitchesTheEngineAtTheNextBlock)
{
    VelnProcessor p;
    p.prepareToPlay (48000.0, 256);
    p.presets.applyFactoryPreset (8);
    // Applying the preset only sets the parameter; the engine takes up the new quality inside
    // processBlock, so it still runs Live here.
    EXPECT_EQ (p.engine.qualityMode(), QualityMode::Live);

    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    EXPECT_EQ (p.engine.qualityMode(), QualityMode::Studio);
    // Called by hand, since the test does not run a message loop to fire the timer. Studio at 48
    // kHz means 1024 samples of latency, against 512 for Live.
    p.timerCallback();
    EXPECT_EQ (p.getLatencySamples(), 1024);
}

TEST (PresetManager, SetParameterValueSnapsClampsAndNotifies)
{
    VelnProcessor p;
    auto& reduction = param (p, "reduction");

    struct Case
    {
        float set, stored;
    };
    // 12.34 rounds down to 12.3, the halfway 12.35 goes up to 12.4, and the last two are clamped
    // to the ends of the range, 0 and 40.
    const Case cases[] = { { 12.34f, 12.3f }, { 12.35f, 12.4f }, { -5.0f, 0.0f }, { 1000.0f, 40.0f } };

    for (const auto& c : cases)
    {
        HostLog log;
        p.addListener (&log);
        p.presets.setParameterValue (reduction, c.set);
        p.removeListener (&log);
        EXPECT_NEAR (raw (p, "reduction"), c.stored, 1.0e-4f) << c.set;
        // Has to be an assertion that stops the test, because front and back on an empty vector
        // are undefined.
        ASSERT_GE (log.events.size(), 2u);
        EXPECT_EQ (log.events.front().kind, 'b');
        EXPECT_EQ (log.events.back().kind, 'e');
    }

    // Two-state parameters snap to the nearer end: 0.7 becomes 1 and, below, 0.2 becomes 0.
    p.presets.setParameterValue (param (p, "quality"), 0.7f);
    EXPECT_EQ (raw (p, "quality"), 1.0f);
    p.presets.setParameterValue (param (p, "humCut"), 0.2f);
    EXPECT_EQ (raw (p, "humCut"), 0.0f);
}

TEST (PresetManager, SetParameterValueIgnoresNonFiniteValues)
{
    VelnProcessor p;
    // 7 differs from the default of 18, so falling back to the default would be noticed as well as
    // storing the bad value.
    setReal (p, "reduction", 7.0f);

    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity() })
    {
        HostLog log;
        p.addListener (&log);
        p.presets.setParameterValue (param (p, "reduction"), bad);
        p.removeListener (&log);
        EXPECT_FLOAT_EQ (raw (p, "reduction"), 7.0f);
        // A refused value must not even open a gesture, or the host would see an edit that changed
        // nothing.
        EXPECT_TRUE (log.events.empty());
    }
}
