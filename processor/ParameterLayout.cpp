/*
 * Builds the plug-in's parameters from paramtable::definitions and supplies the text shown for
 * float values. createParameterLayout walks the table by index, and makeParameter turns a row into
 * a bool, choice or float parameter. Only a float parameter gets a text function, which
 * parameterTextFunction picks once and the parameter then keeps.
 */
#include "processor/ParameterLayout.h"

#include <cmath>

juce::String formatDb (float valueDb)
{
    // A value this small loses its sign: 0.03 and -0.03 both become zero and skip both sign
    // branches below, while 0.05 itself keeps its plus.
    if (std::abs (valueDb) < 0.05f)
        valueDb = 0.0f;

    // Only the magnitude is converted, so the number brings no ASCII minus of its own.
    juce::String text (std::abs (valueDb));

    if (valueDb < 0.0f)
        text = juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92")) + text;
    else if (valueDb > 0.0f)
        text = "+" + text;

    return text + " dB";
}

// The parameter holds a positive amount of reduction, so 18 is written as minus 18 dB.
juce::String reductionText (float value) { return formatDb (-value); }
juce::String thresholdText (float value) { return value <= gateOffThresholdDb ? juce::String ("OFF") : formatDb (value); }
juce::String percentText (float value) { return juce::String (juce::roundToInt (value)) + " %"; }
juce::String breathText (float value) { return "KEEP " + percentText (value); }

juce::String plainText (float value) { return juce::String (value, 1); }

ParameterTextFunction parameterTextFunction (const paramtable::Definition& d)
{
    // The parameters whose text is their own; every other one is written in its unit.
    struct Own
    {
        const char* id;
        ParameterTextFunction text;
    };

    static constexpr Own own[] = { { ParamIds::reduction, reductionText },
                                   { ParamIds::threshold, thresholdText },
                                   { ParamIds::breath, breathText } };

    // Matched before the unit is looked at, so an ID listed in own overrides the text of its unit.
    for (const auto& o : own)
        if (paramtable::sameText (o.id, d.id))
            return o.text;

    switch (d.unit)
    {
        case paramtable::Unit::decibels:
            return formatDb;
        case paramtable::Unit::percent:
            return percentText;
        case paramtable::Unit::none:
            break;
    }

    return plainText;
}

namespace
{

std::unique_ptr<juce::RangedAudioParameter> makeParameter (int index)
{
    const auto& d = paramtable::definitions[index];
    const juce::ParameterID id { d.id, 1 };

    switch (d.kind)
    {
        case paramtable::Kind::toggle:
            return std::make_unique<juce::AudioParameterBool> (id, d.name, d.defaultValue > 0.5f);

        case paramtable::Kind::choice:
        {
            juce::StringArray choices;

            for (int c = 0; c < d.numChoices; ++c)
                choices.add (d.choices[c]);

            // For a choice, the table's default is an index into choices, held as a float.
            return std::make_unique<juce::AudioParameterChoice> (id, d.name, choices, (int) d.defaultValue);
        }

        case paramtable::Kind::continuous:
            break;
    }

    const auto text = parameterTextFunction (d);
    auto attributes = juce::AudioParameterFloatAttributes()
                          .withStringFromValueFunction ([text] (float value, int) { return text (value); });

    if (d.label != nullptr)
        attributes = attributes.withLabel (d.label);

    return std::make_unique<juce::AudioParameterFloat> (id, d.name,
                                                        juce::NormalisableRange<float> (d.minimum, d.maximum, d.step, 1.0f),
                                                        d.defaultValue, attributes);
}
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // The order of adding becomes the host's parameter index, so moving a table row moves that
    // index.
    for (int i = 0; i < ParamIds::count; ++i)
        layout.add (makeParameter (i));

    return layout;
}
