#pragma once

#include <juce_core/juce_core.h>

/** The user preset folder, documents/KESTRAM/VOQ-VELN/Presets, created when missing. */
juce::File presetsFolder();

/** Every "*.voqp" file directly inside presetsFolder(), sorted by path ignoring case. */
juce::Array<juce::File> listUserPresets();
