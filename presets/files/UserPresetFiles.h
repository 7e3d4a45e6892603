#pragma once

#include <juce_core/juce_core.h>

/** The user preset folder, documents/KESTRAM/VOQ-VELN/Presets, created when missing. */
juce::File presetsFolder();

/** Every "*.voqp" file directly inside presetsFolder(), sorted by path ignoring case. */
juce::Array<juce::File> listUserPresets();

/** The file a user preset of that (already cleaned) name is stored in. */
juce::File userPresetFile (const juce::String& name);

/** The name a typed one is saved under: without U+FFFE, U+FFFF and surrogates, trimmed, then
    made a legal file name. */
juce::String cleanPresetName (const juce::String& typedName);

/** Why a name (already trimmed) cannot be given to a preset as it stands, as a sentence; empty when it can. */
juce::String presetNameProblem (const juce::String& name);
