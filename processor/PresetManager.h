#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/ParameterLayout.h"

#include <utility>
#include <vector>

/** A built-in preset: its name and the real values it sets, applied in list order. */
struct FactoryPreset
{
    juce::String name;
    std::vector<std::pair<juce::String, float>> values;
};

/** The nine built-in presets, in menu and host program order. */
std::vector<FactoryPreset> makeFactoryPresets();

/** Knows the factory presets, which parameters presets may touch and the name of the preset in
    force. Every change it makes goes through setParameterValue, with gestures and host
    notification. Message thread only. */
class PresetManager
{
public:
    explicit PresetManager (juce::AudioProcessorValueTreeState& parameterTree);

    /** Resets every non-excluded parameter to its default, then sets the preset's values.
        An index outside the table changes nothing. */
    void applyFactoryPreset (int index);

    /** Snaps realValue to the parameter's range and grid and sets it inside a change gesture.
        A value that is not a finite number is ignored. */
    void setParameterValue (juce::RangedAudioParameter& parameter, float realValue);

    /** Applies a user preset file; false (and no change) when it is not a preset file, with
        error saying why, phrased to follow the file's name ("is not well-formed XML ..."). */
    bool loadUserPreset (const juce::File& file, juce::String& error);
    bool loadUserPreset (const juce::File& file);

    /** Saves the current settings as a user preset under the cleaned name. Returns true when the
        file was written (atomically: a failed save leaves an existing file as it was); only then
        does currentName become the cleaned name. Otherwise error says why. */
    bool saveUserPreset (const juce::String& typedName, juce::String& error);
    bool saveUserPreset (const juce::String& typedName);

    /** Moves by delta through the factory presets followed by the user preset files, wrapping. */
    void step (int delta);

    /** The position of currentName among the factory presets followed by files, or -1. */
    int currentIndex (const juce::Array<juce::File>& files) const;

    juce::StringArray excludedIds { ParamIds::listen };
    std::vector<FactoryPreset> factoryPresets;
    juce::String currentName { "Default" };

private:
    juce::AudioProcessorValueTreeState* parameterTree;

    const juce::Array<juce::AudioProcessorParameter*>& processorParameters() const;

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
