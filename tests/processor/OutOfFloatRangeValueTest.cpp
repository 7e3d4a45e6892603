// Numbers that are finite but beyond the float range, in preset files and states.
#include "tests/support/ProcessorHelpers.h"

#include "presets/files/UserPresetFiles.h"

using namespace testing_processor;

namespace
{
juce::MemoryBlock stateBlock (const juce::String& children)
{
    return blockFromText ("<VOQVELN preset=\"Big\">" + children + "</VOQVELN>");
}
}

// Numbers that are finite but too large for a float are out-of-range values like any other:
// they are clamped to the parameter's range, not ignored as if they were not numbers.
TEST (OutOfFloatRangeValues, InAPresetFileAreClampedToTheRange)
{
    VelnProcessor p;
    setReal (p, "smooth", 20.0f);
    setReal (p, "breath", 30.0f);
    setReal (p, "reduction", 5.0f);
    setReal (p, "keepBreaths", 0.0f);

    const auto file = presetsFolder().getChildFile ("Huge.voqp");
    ASSERT_TRUE (file.replaceWithText ("<VOQPRESET product=\"VOQ-VELN\">"
                                       "<P id=\"smooth\" v=\"1e300\"/>"
                                       "<P id=\"breath\" v=\"-1e300\"/>"
                                       "<P id=\"reduction\" v=\"3.5e38\"/>"
                                       "<P id=\"keepBreaths\" v=\"1e39\"/>"
                                       "</VOQPRESET>"));
    EXPECT_TRUE (p.presets.loadUserPreset (file));
    file.deleteFile();

    EXPECT_FLOAT_EQ (raw (p, "smooth"), 100.0f);
    EXPECT_FLOAT_EQ (raw (p, "breath"), 0.0f);
    EXPECT_FLOAT_EQ (raw (p, "reduction"), 40.0f);
    EXPECT_FLOAT_EQ (raw (p, "keepBreaths"), 1.0f);
    EXPECT_EQ (p.presets.currentName(), "Huge");
}

TEST (OutOfFloatRangeValues, InAStateAreClampedToTheRange)
{
    VelnProcessor p;
    setReal (p, "reduction", 11.0f);
    setReal (p, "threshold", -33.0f);
    setReal (p, "quality", 0.0f);

    restore (p, stateBlock ("<PARAM id=\"reduction\" value=\"1e39\"/>"
                            "<PARAM id=\"threshold\" value=\"-1e300\"/>"
                            "<PARAM id=\"quality\" value=\"3.5e38\"/>"));

    EXPECT_FLOAT_EQ (raw (p, "reduction"), 40.0f);
    EXPECT_FLOAT_EQ (raw (p, "threshold"), -80.0f);
    EXPECT_FLOAT_EQ (raw (p, "quality"), 1.0f);
    EXPECT_EQ (p.presets.currentName(), "Big");
}
