/*
 * Pins down the ten parameters a host sees: their order and IDs, ranges and defaults, the
 * switches, the latency choice and the texts shown for values. Expectations sit in tables, and a
 * loop walks each table against a newly built VelnProcessor, with SCOPED_TRACE or a streamed ID
 * naming the row that failed. Values move between real units and the host's 0..1 view, so several
 * checks convert in one direction before comparing. The pure text functions are also called
 * directly, without a processor.
 */
#include "tests/support/ProcessorHelpers.h"

using namespace testing_processor;

namespace
{
// Given as UTF-8 bytes through CharPointer_UTF8, because juce::String expects plain ASCII from an
// ordinary char literal.
const juce::String minus (juce::CharPointer_UTF8 ("\xe2\x88\x92"));

struct FloatRow
{
    const char* id;
    const char* name;
    float start, end, defaultValue;
    const char* label;
};

// Start, end and default are in real units, not the host's 0..1 values. The empty labels are
// checked too: for those parameters the unit appears only in the value text, as in "60 %".
const FloatRow floatRows[] = {
    { "reduction",   "Reduction",   0.0f,   40.0f,  18.0f,  "dB" },
    { "threshold",   "Threshold",   -80.0f, -20.0f, -52.0f, "" },
    { "sensitivity", "Sensitivity", 0.0f,   100.0f, 60.0f,  "" },
    { "smooth",      "Smooth",      0.0f,   100.0f, 35.0f,  "" },
    { "breath",      "Breath",      0.0f,   100.0f, 80.0f,  "" },
};

struct SwitchRow
{
    const char* id;
    const char* name;
    bool defaultValue;
};

const SwitchRow switchRows[] = {
    { "keepBreaths", "Keep Breaths", true },
    { "listen",      "Listen Noise", false },
    { "humCut",      "Low Hum Cut",  true },
    { "auto",        "Auto",         true },
};
}

TEST (ParameterSet, HostSeesTenParametersInOrder)
{
    VelnProcessor p;
    const auto& params = p.getParameters();
    // Stops the test on a wrong count, because the loop below relies on ten entries.
    ASSERT_EQ (params.size(), 10);

    // Positions matter as much as names: the preset gesture test compares bare indices, for
    // example 7 for humCut and 9 for quality, so moving an entry changes what that test must
    // expect.
    const char* expected[] = { "reduction", "threshold", "sensitivity", "smooth", "breath",
                               "keepBreaths", "listen", "humCut", "auto", "quality" };

    for (int i = 0; i < 10; ++i)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), expected[i]);
        EXPECT_EQ (ranged->getParameterIndex(), i);
        // Ties ParamIds::all to the order of registration, so code that walks that list visits the
        // parameters in host order.
        EXPECT_EQ (juce::String (ParamIds::all[i]), expected[i]);
        EXPECT_EQ (ranged->getVersionHint(), 1);
    }
}

TEST (ParameterSet, FloatParametersHaveExactRangesDefaultsAndLabels)
{
    VelnProcessor p;

    for (const auto& row : floatRows)
    {
        SCOPED_TRACE (row.id);
        auto* f = dynamic_cast<juce::AudioParameterFloat*> (p.parameters.getParameter (row.id));
        ASSERT_NE (f, nullptr);
        EXPECT_EQ (f->getName (100), row.name);
        EXPECT_EQ (f->getLabel(), row.label);
        EXPECT_FLOAT_EQ (f->range.start, row.start);
        EXPECT_FLOAT_EQ (f->range.end, row.end);
        EXPECT_FLOAT_EQ (f->range.interval, 0.1f);
        EXPECT_FLOAT_EQ (f->range.skew, 1.0f);
        EXPECT_FALSE (f->range.symmetricSkew);
        // The default comes back normalised and is converted to real units first: for threshold,
        // 28/60 or about 0.467 becomes -52. The cast goes to the base class because
        // AudioParameterFloat keeps its own override private.
        EXPECT_FLOAT_EQ (f->convertFrom0to1 (static_cast<juce::AudioProcessorParameter*> (f)->getDefaultValue()), row.defaultValue);
        EXPECT_FLOAT_EQ (raw (p, row.id), row.defaultValue);
        EXPECT_TRUE (f->isAutomatable());
        EXPECT_FALSE (f->isMetaParameter());
        EXPECT_FALSE (f->isOrientationInverted());
        EXPECT_EQ (f->getCategory(), juce::AudioProcessorParameter::genericParameter);
    }
}

TEST (ParameterSet, SwitchesAndLatencyChoice)
{
    VelnProcessor p;

    for (const auto& row : switchRows)
    {
        SCOPED_TRACE (row.id);
        auto* b = dynamic_cast<juce::AudioParameterBool*> (p.parameters.getParameter (row.id));
        ASSERT_NE (b, nullptr);
        EXPECT_EQ (b->getName (100), row.name);
        EXPECT_EQ (b->getLabel(), "");
        EXPECT_EQ (b->get(), row.defaultValue);
        EXPECT_FLOAT_EQ (raw (p, row.id), row.defaultValue ? 1.0f : 0.0f);
    }

    // The ID and the shown name differ: code and saved states say "quality", while the host
    // displays "Latency".
    auto* q = dynamic_cast<juce::AudioParameterChoice*> (p.parameters.getParameter ("quality"));
    ASSERT_NE (q, nullptr);
    EXPECT_EQ (q->getName (100), "Latency");
    EXPECT_EQ (q->choices, (juce::StringArray { "LIVE", "STUDIO" }));
    EXPECT_EQ (q->getIndex(), 0);
    // getNumSteps() and getText() are private in AudioParameterChoice but public in the base
    // class. getText() takes a normalised value, so 1.0 stands for the last choice.
    auto& asHost = static_cast<juce::AudioProcessorParameter&> (*q);
    EXPECT_EQ (asHost.getNumSteps(), 2);
    EXPECT_EQ (asHost.getCurrentValueAsText(), "LIVE");
    EXPECT_EQ (asHost.getText (1.0f, 100), "STUDIO");
    EXPECT_EQ (p.getParameters()[9]->getName (100), "Latency");
}

TEST (ParameterSet, FormatDbSignsAndZero)
{
    struct Case { float value; juce::String text; };
    // The sign is written for everything except zero. The cut-off lies between 0.04 and 0.05:
    // below it both signs collapse to "0 dB", while 0.05 keeps its sign and two decimals.
    const Case cases[] = {
        { 0.0f,   "0 dB" },
        { 0.04f,  "0 dB" },
        { -0.04f, "0 dB" },
        { 3.0f,   "+3 dB" },
        { 18.3f,  "+18.3 dB" },
        { -18.0f, minus + "18 dB" },
        { -12.5f, minus + "12.5 dB" },
        { 0.05f,  "+0.05 dB" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (formatDb (c.value), c.text) << c.value;

    // The minus sign is U+2212 (E2 88 92), never an ASCII hyphen.
    const auto utf8 = formatDb (-18.0f).toStdString();
    ASSERT_GE (utf8.size(), 3u);
    // Plain char may be signed, and 0xe2 would then compare as a negative number; the cast
    // compares the byte itself.
    EXPECT_EQ ((unsigned char) utf8[0], 0xe2);
    EXPECT_EQ ((unsigned char) utf8[1], 0x88);
    EXPECT_EQ ((unsigned char) utf8[2], 0x92);
    EXPECT_EQ (utf8.find ('-'), std::string::npos);
}

TEST (ParameterSet, ValueTextsOfTheFloatParameters)
{
    VelnProcessor p;

    struct Case { const char* id; float value; juce::String text; };
    // Reduction is stored as a positive number but shown with a minus sign. Threshold reads OFF up
    // to and including -79.5, and -79.4 is the first value shown as a number. Percentages that
    // fall halfway go to the even neighbour: 60.5 gives 60, 61.5 gives 62.
    const Case cases[] = {
        { "reduction", 0.0f,    "0 dB" },
        { "reduction", 18.0f,   minus + "18 dB" },
        { "reduction", 12.5f,   minus + "12.5 dB" },
        { "reduction", 40.0f,   minus + "40 dB" },
        { "threshold", -80.0f,  "OFF" },
        { "threshold", -79.6f,  "OFF" },
        { "threshold", -79.5f,  "OFF" },
        { "threshold", -79.4f,  minus + "79.4 dB" },
        { "threshold", -52.0f,  minus + "52 dB" },
        { "threshold", -20.0f,  minus + "20 dB" },
        { "sensitivity", 60.0f, "60 %" },
        { "sensitivity", 60.4f, "60 %" },
        { "sensitivity", 60.5f, "60 %" },
        { "sensitivity", 61.5f, "62 %" },
        { "sensitivity", 0.0f,  "0 %" },
        { "smooth", 100.0f,     "100 %" },
        { "smooth", 35.0f,      "35 %" },
        { "breath", 80.0f,      "KEEP 80 %" },
        { "breath", 0.0f,       "KEEP 0 %" },
    };

    for (const auto& c : cases)
    {
        // In a 0..100 range, 60.5 goes in as 0.605 and is turned back into a real value before the
        // text is made, so the halfway cases also depend on that round trip.
        auto& parameter = param (p, c.id);
        // The text function receives the real value; go through the host's normalised view.
        EXPECT_EQ (parameter.getText (parameter.convertTo0to1 (c.value), 0), c.text) << c.id << " " << c.value;
    }

    // Fresh processor: the default texts.
    EXPECT_EQ (param (p, "reduction").getCurrentValueAsText(), minus + "18 dB");
    EXPECT_EQ (param (p, "threshold").getCurrentValueAsText(), minus + "52 dB");
    EXPECT_EQ (param (p, "sensitivity").getCurrentValueAsText(), "60 %");
    EXPECT_EQ (param (p, "breath").getCurrentValueAsText(), "KEEP 80 %");
}

// Calls the text functions with real values and no normalised round trip, so a failure here points
// at the function itself and not at the range conversion.
TEST (ParameterSet, TextFunctionsHalfwayRoundingAndOff)
{
    EXPECT_EQ (percentText (60.5f), "60 %");
    EXPECT_EQ (percentText (61.5f), "62 %");
    EXPECT_EQ (breathText (79.5f), "KEEP 80 %");
    EXPECT_EQ (thresholdText (-79.5f), "OFF");
    EXPECT_EQ (reductionText (0.0f), "0 dB");
}

TEST (ParameterSet, FloatValuesSnapToTheTenthGrid)
{
    VelnProcessor p;

    struct Case { const char* id; float set, stored; };
    // The first three snap to the nearest tenth: 18.34 goes down to 18.3 and 18.36 up to 18.4. The
    // last three lie outside their range and end at its nearer limit.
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
        // Tenths have no exact float form, so a tolerance of a thousandth of a step is allowed.
        EXPECT_NEAR (raw (p, c.id), c.stored, 1.0e-4f) << c.id << " " << c.set;
    }
}
