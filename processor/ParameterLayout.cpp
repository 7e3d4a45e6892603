#include "processor/ParameterLayout.h"

#include <cmath>

juce::String formatDb (float valueDb)
{
    if (std::abs (valueDb) < 0.05f)
        valueDb = 0.0f;

    juce::String text (std::abs (valueDb));

    if (valueDb < 0.0f)
        text = juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92")) + text;
    else if (valueDb > 0.0f)
        text = "+" + text;

    return text + " dB";
}

juce::String reductionText (float value)  { return formatDb (-value); }
juce::String thresholdText (float value)  { return value <= -79.5f ? juce::String ("OFF") : formatDb (value); }
juce::String percentText (float value)    { return juce::String (juce::roundToInt (value)) + " %"; }
juce::String breathText (float value)     { return "KEEP " + percentText (value); }

namespace
{
using TextFunction = juce::String (*) (float);

std::unique_ptr<juce::AudioParameterFloat> makeFloat (const char* id, const char* name,
                                                      float start, float end, float defaultValue,
                                                      TextFunction text, const char* label = nullptr)
{
    auto attributes = juce::AudioParameterFloatAttributes()
                          .withStringFromValueFunction ([text] (float value, int) { return text (value); });

    if (label != nullptr)
        attributes = attributes.withLabel (label);

    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name,
                                                        juce::NormalisableRange<float> (start, end, 0.1f, 1.0f),
                                                        defaultValue, attributes);
}

std::unique_ptr<juce::AudioParameterBool> makeBool (const char* id, const char* name, bool defaultValue)
{
    return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 1 }, name, defaultValue);
}
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (makeFloat (ParamIds::reduction,   "Reduction",   0.0f,   40.0f,  18.0f, reductionText, "dB"),
                makeFloat (ParamIds::threshold,   "Threshold",   -80.0f, -20.0f, -52.0f, thresholdText),
                makeFloat (ParamIds::sensitivity, "Sensitivity", 0.0f,   100.0f, 60.0f, percentText),
                makeFloat (ParamIds::smooth,      "Smooth",      0.0f,   100.0f, 35.0f, percentText),
                makeFloat (ParamIds::breath,      "Breath",      0.0f,   100.0f, 80.0f, breathText),
                makeBool (ParamIds::keepBreaths,  "Keep Breaths", true),
                makeBool (ParamIds::listen,       "Listen Noise", false),
                makeBool (ParamIds::humCut,       "Low Hum Cut",  true),
                makeBool (ParamIds::autoMode,     "Auto",         true),
                std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { ParamIds::quality, 1 }, "Latency",
                                                              juce::StringArray { "LIVE", "STUDIO" }, 0));

    return layout;
}
