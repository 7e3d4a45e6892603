/*
 * Compares what a host reads from the processor's parameters with two references: the rows of
 * paramtable::definitions and literals written out here. The table-driven tests look each
 * parameter up by id and cast it to the JUCE class its kind calls for, so a changed default or
 * range needs no edit there. The literal tests pin order, value texts, rounding and snapping, and
 * have to be edited when such a rule changes on purpose. Texts are mostly requested through the
 * parameter's normalised 0 to 1 form, as a host does. No processor is shared between tests, so
 * their order does not matter.
 */
#include "tests/support/ProcessorHelpers.h"

using namespace testing_processor;

namespace
{
// Spelled as UTF-8 bytes and wrapped in CharPointer_UTF8, so the result does not depend on the
// source file's encoding. It is not the ASCII hyphen, so an expected text typed with "-" would not
// match.
const juce::String minus (juce::CharPointer_UTF8 ("\xe2\x88\x92"));

/** The label hosts show: the table's, or none. */
juce::String labelOf (const paramtable::Definition& d)
{
    return d.label != nullptr ? juce::String (d.label) : juce::String();
}
}

TEST (ParameterSet, HostSeesTenParametersInOrder)
{
    VelnProcessor p;
    const auto& params = p.getParameters();
    ASSERT_EQ (params.size(), 10);

    // Written out instead of taken from ParamIds::all, so reordering the ids there and in the
    // processor together still fails. Position is part of the contract: quality, for example, has
    // to stay at index 9.
    const char* expected[] = { "reduction", "threshold", "sensitivity", "smooth", "breath",
                               "keepBreaths", "listen", "humCut", "auto", "quality" };

    for (int i = 0; i < 10; ++i)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), expected[i]);
        EXPECT_EQ (ranged->getParameterIndex(), i);
        EXPECT_EQ (juce::String (ParamIds::all[i]), expected[i]);
        // JUCE uses the version hint when it orders Audio Unit parameters, so changing it could
        // move parameters in existing sessions.
        EXPECT_EQ (ranged->getVersionHint(), 1);
    }
}

// The processor's parameters are made from the one table (base/ParameterTable.h); these compare
// every field of every row with what a host sees. The values themselves are pinned independently
// by the validator (tools/validator/Expected.h), which checks the built plug-ins from outside.
TEST (ParameterSet, FloatParametersHaveTheTablesRangesDefaultsAndLabels)
{
    VelnProcessor p;
    // Counts the rows really checked; without the final comparison the test would pass even if no
    // row were continuous.
    int floats = 0;

    for (const auto& d : paramtable::definitions)
    {
        if (d.kind != paramtable::Kind::continuous)
            continue;

        SCOPED_TRACE (d.id);
        ++floats;
        auto* f = dynamic_cast<juce::AudioParameterFloat*> (p.parameters.getParameter (d.id));
        ASSERT_NE (f, nullptr);
        EXPECT_EQ (f->getName (100), d.name);
        EXPECT_EQ (f->getLabel(), labelOf (d));
        EXPECT_FLOAT_EQ (f->range.start, d.minimum);
        EXPECT_FLOAT_EQ (f->range.end, d.maximum);
        EXPECT_FLOAT_EQ (f->range.interval, d.step);
        // A skew of 1 keeps the mapping linear: with reduction running from 0 to 40, the
        // normalised value 0.5 means 20.
        EXPECT_FLOAT_EQ (f->range.skew, 1.0f);
        EXPECT_FALSE (f->range.symmetricSkew);
        // getDefaultValue returns the normalised default, so it is converted back to real units
        // before the comparison. The call goes through the base class because AudioParameterFloat
        // makes its own override private.
        EXPECT_FLOAT_EQ (f->convertFrom0to1 (static_cast<juce::AudioProcessorParameter*> (f)->getDefaultValue()), d.defaultValue);
        EXPECT_FLOAT_EQ (raw (p, d.id), d.defaultValue);
        EXPECT_TRUE (f->isAutomatable());
        EXPECT_FALSE (f->isMetaParameter());
        EXPECT_FALSE (f->isOrientationInverted());
        EXPECT_EQ (f->getCategory(), juce::AudioProcessorParameter::genericParameter);

        // The host's text is the parameter's text function of the real value, over the range.
        const auto text = parameterTextFunction (d);
        ASSERT_NE (text, nullptr);

        // Both ends and the default are sent through the normalised form and must come back with
        // the same text. The length argument of 0 must not shorten it.
        for (const float v : { d.minimum, d.defaultValue, d.maximum })
            EXPECT_EQ (static_cast<juce::AudioProcessorParameter*> (f)->getText (f->convertTo0to1 (v), 0), text (v)) << v;
    }

    // Reduction, threshold, sensitivity, smooth and breath; a new continuous row has to raise this
    // number.
    EXPECT_EQ (floats, 5);
}

TEST (ParameterSet, SwitchesAndLatencyChoiceFollowTheTable)
{
    VelnProcessor p;

    for (const auto& d : paramtable::definitions)
    {
        SCOPED_TRACE (d.id);
        auto* ranged = p.parameters.getParameter (d.id);
        ASSERT_NE (ranged, nullptr);
        // The base-class view gives access to the host calls that the concrete parameter classes
        // override privately.
        auto& asHost = static_cast<juce::AudioProcessorParameter&> (*ranged);

        if (d.kind == paramtable::Kind::toggle)
        {
            auto* b = dynamic_cast<juce::AudioParameterBool*> (ranged);
            ASSERT_NE (b, nullptr);
            EXPECT_EQ (b->getName (100), d.name);
            EXPECT_EQ (b->getLabel(), "");
            // The table stores a switch's default as a float, so anything above 0.5 counts as on.
            EXPECT_EQ (b->get(), d.defaultValue > 0.5f);
            EXPECT_FLOAT_EQ (raw (p, d.id), d.defaultValue);
        }
        else if (d.kind == paramtable::Kind::choice)
        {
            auto* q = dynamic_cast<juce::AudioParameterChoice*> (ranged);
            ASSERT_NE (q, nullptr);
            EXPECT_EQ (q->getName (100), d.name);
            ASSERT_EQ (q->choices.size(), d.numChoices);

            for (int c = 0; c < d.numChoices; ++c)
            {
                EXPECT_EQ (q->choices[c], d.choices[c]);
                // Choices are spread evenly over 0 to 1: with two of them, index 0 is asked for as
                // 0.0 and index 1 as 1.0. A row with a single choice would divide zero by zero
                // here.
                EXPECT_EQ (asHost.getText ((float) c / (float) (d.numChoices - 1), 100), d.choices[c]);
            }

            // For a choice row the table's default is the index of the choice, held as a float.
            EXPECT_EQ (q->getIndex(), (int) d.defaultValue);
            EXPECT_EQ (asHost.getNumSteps(), d.numChoices);
            EXPECT_EQ (asHost.getCurrentValueAsText(), d.choices[(int) d.defaultValue]);
        }
    }

    // The latency choice, as the options menu and the hosts show it.
    EXPECT_EQ (p.getParameters()[9]->getName (100), "Latency");
    EXPECT_EQ (p.getParameters()[9]->getText (1.0f, 100), "STUDIO");
}

TEST (ParameterSet, AContinuousParameterWithoutATextOfItsOwnIsWrittenInItsUnit)
{
    // Rows a later parameter could have; each gets a text function, never none.
    struct Case
    {
        paramtable::Unit unit;
        float value;
        juce::String text;
    };

    const Case cases[] = {
        { paramtable::Unit::decibels, -3.5f, minus + "3.5 dB" },
        { paramtable::Unit::percent, 42.0f, "42 %" },
        { paramtable::Unit::none, 2.5f, "2.5" },
    };

    for (const auto& c : cases)
    {
        // The id "later" belongs to none of the ten parameters, so the text can only come from the
        // unit passed in.
        const paramtable::Definition later { "later", "Later", paramtable::Kind::continuous, -10.0f, 100.0f, 0.0f, 0.1f,
                                             c.unit, nullptr, nullptr, 0 };
        const auto text = parameterTextFunction (later);
        ASSERT_NE (text, nullptr);
        EXPECT_EQ (text (c.value), c.text);
    }
}

TEST (ParameterSet, ValueTextsOfTheFloatParameters)
{
    VelnProcessor p;

    struct Case
    {
        const char* id;
        float value;
        juce::String text;
    };
    // The rows sit on the edges of the text rules. Reduction is stored positive but shown
    // negative, except for a plain "0 dB". Threshold reads OFF up to and including -79.5 and shows
    // a number from -79.4. Halves go to the even neighbour, so 60.5 gives 60 and 61.5 gives 62.
    const Case cases[] = {
        { "reduction", 0.0f, "0 dB" },
        { "reduction", 18.0f, minus + "18 dB" },
        { "reduction", 12.5f, minus + "12.5 dB" },
        { "reduction", 40.0f, minus + "40 dB" },
        { "threshold", -80.0f, "OFF" },
        { "threshold", -79.6f, "OFF" },
        { "threshold", -79.5f, "OFF" },
        { "threshold", -79.4f, minus + "79.4 dB" },
        { "threshold", -52.0f, minus + "52 dB" },
        { "threshold", -20.0f, minus + "20 dB" },
        { "sensitivity", 60.0f, "60 %" },
        { "sensitivity", 60.4f, "60 %" },
        { "sensitivity", 60.5f, "60 %" },
        { "sensitivity", 61.5f, "62 %" },
        { "sensitivity", 0.0f, "0 %" },
        { "smooth", 100.0f, "100 %" },
        { "smooth", 35.0f, "35 %" },
        { "breath", 80.0f, "KEEP 80 %" },
        { "breath", 0.0f, "KEEP 0 %" },
    };

    for (const auto& c : cases)
    {
        auto& parameter = param (p, c.id);
        // The text function receives the real value; go through the host's normalised view.
        EXPECT_EQ (parameter.getText (parameter.convertTo0to1 (c.value), 0), c.text) << c.id << " " << c.value;
    }

    // Fresh processor: the default texts.
    EXPECT_EQ (param (p, "reduction").getCurrentValueAsText(), minus + "18 dB");
    // The loop above only formats values and stores none, so the processor still holds its
    // defaults here.
    EXPECT_EQ (param (p, "threshold").getCurrentValueAsText(), minus + "52 dB");
    EXPECT_EQ (param (p, "sensitivity").getCurrentValueAsText(), "60 %");
    EXPECT_EQ (param (p, "breath").getCurrentValueAsText(), "KEEP 80 %");
}

TEST (ParameterSet, TextFunctionsHalfwayRoundingAndOff)
{
    // Calls the text functions directly, so a failure here points at the rounding itself and not
    // at the trip through the normalised range.
    EXPECT_EQ (percentText (60.5f), "60 %");
    EXPECT_EQ (percentText (61.5f), "62 %");
    EXPECT_EQ (breathText (79.5f), "KEEP 80 %");
    EXPECT_EQ (thresholdText (-79.5f), "OFF");
    EXPECT_EQ (reductionText (0.0f), "0 dB");
}

TEST (ParameterSet, FloatValuesSnapToTheTenthGrid)
{
    VelnProcessor p;

    struct Case
    {
        const char* id;
        float set, stored;
    };
    // Covers rounding down and up to the nearest tenth, then clamping at both ends: 55 ends at the
    // maximum of 40, and -100 at the minimum of -80.
    const Case cases[] = {
        { "reduction", 18.34f, 18.3f },
        { "reduction", 18.36f, 18.4f },
        { "threshold", -52.04f, -52.0f },
        { "reduction", 55.0f, 40.0f },
        { "threshold", -100.0f, -80.0f },
        { "breath", -3.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        setReal (p, c.id, c.set);
        // Tenths such as 18.3 have no exact float form. The tolerance absorbs that error yet stays
        // far below the 0.1 step, so a neighbouring grid value still fails.
        EXPECT_NEAR (raw (p, c.id), c.stored, 1.0e-4f) << c.id << " " << c.set;
    }
}
