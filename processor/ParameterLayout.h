#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The IDs of the ten host parameters, in host index order. They are the keys of the saved state,
    the presets, the widget attachments and the engine snapshot. */
namespace ParamIds
{
inline constexpr const char* reduction   = "reduction";
inline constexpr const char* threshold   = "threshold";
inline constexpr const char* sensitivity = "sensitivity";
inline constexpr const char* smooth      = "smooth";
inline constexpr const char* breath      = "breath";
inline constexpr const char* keepBreaths = "keepBreaths";
inline constexpr const char* listen      = "listen";
inline constexpr const char* humCut      = "humCut";
inline constexpr const char* autoMode    = "auto";
inline constexpr const char* quality     = "quality";

inline constexpr int count = 10;

/** All IDs in host index order. */
inline constexpr const char* all[count] = { reduction, threshold, sensitivity, smooth, breath,
                                            keepBreaths, listen, humCut, autoMode, quality };
}

/** The ten parameters of the processor, in host index order. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** Decibel text: U+2212 minus for negative values, "+" for positive ones, no sign for values
    within 0.05 of zero, then " dB". */
juce::String formatDb (float valueDb);

/** The float parameters' value texts, taking the real (denormalised) value. */
juce::String reductionText (float value);
juce::String thresholdText (float value);
juce::String percentText (float value);
juce::String breathText (float value);
