#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "base/ParameterTable.h"
#include "engine/EngineParams.h"

/** The ten parameters of the processor, in host index order, made from paramtable::definitions. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** Decibel text: U+2212 minus for negative values, "+" for positive ones, no sign for values
    within 0.05 of zero, then " dB". */
juce::String formatDb (float valueDb);

/** The float parameters' value texts, taking the real (denormalised) value. */
juce::String reductionText (float value);
juce::String thresholdText (float value);
juce::String percentText (float value);
juce::String breathText (float value);
/** A number with one decimal, for a parameter without a unit. */
juce::String plainText (float value);

/** The value text of a continuous parameter: its own (reduction, threshold, breath) or, for any
    other, the one of its unit; never null. */
using ParameterTextFunction = juce::String (*) (float);
ParameterTextFunction parameterTextFunction (const paramtable::Definition& definition);
